#pragma once

// The calls into the SDK's candle-period utilities shared by the period functions and the
// period cursor: UTC ms in, New York time towards the SDK, UTC ms out.

#include "platform/forexconnect/IO2GTimeConverter.h"
#include "platform/forexconnect/O2GEnums.h"

#include <QtGlobal>

namespace candleperiods {

// The installed converter (the SDK's own until one is installed), with a reference.
O2G2Ptr<IO2GTimeConverter> converter();
bool sdkCandle(IO2GTimeConverter *conv, qint64 t, O2GTimeFrameUnit unit, int size, qint64 &start, qint64 &end);
bool sdkNonTrading(IO2GTimeConverter *conv, qint64 t, int offset, qint64 &end);

} // namespace candleperiods

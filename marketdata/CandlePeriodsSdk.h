#pragma once

// The calls into the SDK's candle-period utilities shared by the period functions and the
// period cursor: UTC ms in, New York time towards the SDK, UTC ms out.

#include "platform/brokerconnect/IBCTimeConverter.h"
#include "platform/brokerconnect/BCEnums.h"

#include <QtGlobal>

namespace candleperiods {

// The installed converter (the SDK's own until one is installed), with a reference.
BCPtr<IBCTimeConverter> converter();
bool sdkCandle(IBCTimeConverter *conv, qint64 t, BCTimeFrameUnit unit, int size, qint64 &start, qint64 &end);
bool sdkNonTrading(IBCTimeConverter *conv, qint64 t, int offset, qint64 &end);

} // namespace candleperiods

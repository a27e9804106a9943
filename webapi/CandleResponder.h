#pragma once

#include "webapi/PriceHistoryResponder.h"

namespace hvapi {
namespace web {

// Candles: time, open, high, low, close, volume.
class CandleResponder : public PriceHistoryResponder
{
    Q_OBJECT

public:
    using PriceHistoryResponder::PriceHistoryResponder;

protected:
    void appendRow(QByteArray &out, const TACandles &samples, int i, bool newestOfPage, double lastBarTime,
                   double lastBarVolume) const override;
};

} // namespace web
} // namespace hvapi

#pragma once

#include "webapi/PriceHistoryResponder.h"

namespace hvapi {
namespace web {

// Ticks: a tick page keeps the bid in the high column and the ask in the low column.
class TickResponder : public PriceHistoryResponder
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

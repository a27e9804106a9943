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

    static constexpr int maxRowBytes = 64 + 2 * maxNumberChars + maxTimeChars;
    // Row i as JSON into `row` (maxRowBytes free); returns its length.
    static int writeRow(char *row, const TACandles &samples, int i, int format);

protected:
    HistoryTextCache::Kind kind() const override { return HistoryTextCache::Ticks; }
};

} // namespace web
} // namespace hvapi

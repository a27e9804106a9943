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

    // Room one row takes: the literals, six values and two times.
    static constexpr int maxRowBytes = 128 + 6 * maxNumberChars + 2 * maxTimeChars;
    // Row i as JSON into `row` (maxRowBytes free); the page's newest row carries the last-bar
    // members. Returns its length.
    static int writeRow(char *row, const TACandles &samples, int i, bool newestOfPage, double lastBarTime,
                        double lastBarVolume, int format);

protected:
    HistoryTextCache::Kind kind() const override { return HistoryTextCache::Candles; }
};

} // namespace web
} // namespace hvapi

/*
 * Folds rows into one candle per period in a single forward pass. Both loops start at the first
 * full period, let skipRow filter each row and supply its period start, then either widen the open
 * bucket or append it and begin another. A bucket start of 0 stands for "none open yet", and the
 * last bucket is written after the loop.
 */
#pragma once

// Straightforward resamplers that ask the period functions for every row: the yardstick
// the fast resamplers must match exactly.

#include "marketdata/CandlePeriods.h"
#include "marketdata/CandleResampling.h"
#include "marketdata/TACandles.h"

#include <algorithm>

namespace reference {

// Also hands back the period start through `start`, which the callers use only when the result is
// false.
inline bool skipRow(qint64 t, const QString &resolution, bool includeWeekends, qint64 &start)
{
    qint64 end = 0;
    if (!periodBoundsAt(t, start, end, resolution))
        return true;
    qint64 nonTradingEnd = 0;
    return !includeWeekends && isNonTradingTime(t, -7, nonTradingEnd);
}

inline TACandles resampleCandles(const TACandles &in, const QString &resolution, bool includeWeekends)
{
    TACandles out;
    const int first = haverlund::brokerconnect::firstFullPeriodIndex(in.timestamp, resolution);
    if (in.isEmpty() || first < 0)
        return out;
    qint64 bucket = 0;
    TACandle b;
    for (int i = first; i < in.size(); ++i) {
        qint64 start = 0;
        if (skipRow(qint64(in.timestamp.at(i)), resolution, includeWeekends, start))
            continue;
        const TACandle r = in.at(i);
        if (start == bucket) {
            b.high = std::max(b.high, r.high);
            b.low = std::min(b.low, r.low);
            b.volume += r.volume;
            b.close = r.close;
        } else {
            if (bucket != 0)
                out.append(b);
            bucket = start;
            b = TACandle(r.open, r.high, r.low, r.close, r.volume, 0, double(start));
        }
    }
    // The loop appends a bucket only when a later row opens another, so the final one is still
    // pending here.
    if (bucket != 0 && (out.isEmpty() || out.timestamp.constLast() != double(bucket)))
        out.append(b);
    return out;
}

inline TACandles resampleTicks(const TACandles &in, const QString &resolution, bool includeWeekends)
{
    TACandles out;
    const int first = haverlund::brokerconnect::firstFullPeriodIndex(in.timestamp, resolution);
    if (in.isEmpty() || first < 0)
        return out;
    double p = 0;
    // The tick before the first full period supplies the opening price. Its seed row at time 0
    // takes the place that the removal at the end clears.
    if (first >= 1) {
        p = in.close.at(first - 1);
        out.append(TACandle(p, p, p, p, 1, 0, 0));
    }
    qint64 bucket = 0;
    TACandle b;
    for (int i = first; i < in.size(); ++i) {
        qint64 start = 0;
        if (skipRow(qint64(in.timestamp.at(i)), resolution, includeWeekends, start))
            continue;
        const double price = in.close.at(i);
        if (start == bucket) {
            b.close = price;
            b.volume += 1;
            b.high = std::max(b.high, price);
            b.low = std::min(b.low, price);
        } else {
            if (bucket != 0) {
                out.append(b);
                p = b.close;
            }
            b = TACandle(p, std::max(p, price), std::min(p, price), price, 1, 0, double(start));
            bucket = start;
        }
    }
    if (bucket != 0 && (out.isEmpty() || out.timestamp.constLast() != double(bucket)))
        out.append(b);
    // Drops the seed row. With no earlier tick there is no seed, and the first real bucket goes
    // instead, because it opened at 0 rather than at a known price.
    if (!out.isEmpty())
        out.removeAt(0);
    return out;
}

} // namespace reference

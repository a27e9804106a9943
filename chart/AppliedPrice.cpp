/*
 * Derives one price per bar from the high, low and close columns. The three wrappers run the
 * shared routine from bar 0 into a fresh vector.
 */
#include "chart/AppliedPrice.h"

#include "chart/CandleColumns.h"
#include "chart/ChartEnums.h"

#include <algorithm>

void appliedPriceInto(const TACandles &bars, int source, int from, QVector<double> &out)
{
    const QVector<double> &high = candleHighs(bars), &low = candleLows(bars), &close = candleCloses(bars);
    // The open column limits the count although no formula reads it; close limits it only when it
    // is used.
    int n = std::min({candleOpens(bars).size(), high.size(), low.size()});
    if (source != Vantorel::PriceMedian)
        n = std::min(n, close.size());
    out.resize(n);
    const double *h = high.constData(), *l = low.constData(), *c = close.constData();
    // Taken after the resize, which may move the storage.
    double *o = out.data();
    const int first = std::max(0, from);
    if (source == Vantorel::PriceMedian) {
        for (int i = first; i < n; ++i)
            o[i] = (l[i] + h[i]) * 0.5;
    } else if (source == Vantorel::PriceTypical) {
        for (int i = first; i < n; ++i)
            o[i] = (l[i] + h[i] + c[i]) / 3;
    } else {
        // Any other source lands here, with close counted twice: low 1, high 3 and close 2.5 give
        // 9 * 0.25 = 2.25.
        for (int i = first; i < n; ++i)
            o[i] = (l[i] + h[i] + c[i] + c[i]) * 0.25;
    }
}

QVector<double> medianPrice(const TACandles &bars)
{
    QVector<double> out;
    appliedPriceInto(bars, Vantorel::PriceMedian, 0, out);
    return out;
}

QVector<double> typicalPrice(const TACandles &bars)
{
    QVector<double> out;
    appliedPriceInto(bars, Vantorel::PriceTypical, 0, out);
    return out;
}

QVector<double> weightedClosePrice(const TACandles &bars)
{
    QVector<double> out;
    appliedPriceInto(bars, Vantorel::PriceWeighted, 0, out);
    return out;
}

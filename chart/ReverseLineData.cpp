/*
 * Serves a line whose values are stored newest first to code that asks by bar index. valueIndex()
 * turns a bar into a position in yValues, and the lookups and range queries go through it, while
 * sample() and timestamp() do the same sum for a sample number that does not include xOffset().
 */
#include "chart/ReverseLineData.h"

#include <algorithm>
#include <limits>

ReverseLineData::ReverseLineData(const QVector<double> &values, int xOffset, int limit)
    : LineData(values, xOffset, limit)
{
}

size_t ReverseLineData::size() const
{
    return LineData::size();
}

int ReverseLineData::valueIndex(int bar) const
{
    // With 5 values, an offset of 10 and a first index of 0, bar 14 gives position 0 and bar 10
    // gives position 4.
    return yValues.size() - 1 - (bar - xOffset()) + firstIndex();
}

QPointF ReverseLineData::sample(size_t i) const
{
    const int n = yValues.size();
    const int k = n - 1 - int(i) + firstIndex();
    // A sample without a stored value still gets its x, with NaN as y.
    const double y = (k >= 0 && k < n) ? yValues[k] : std::numeric_limits<double>::quiet_NaN();
    return QPointF(double(int(i) + xOffset()), y);
}

double ReverseLineData::timestamp(int i) const
{
    const int m = timestamps.size();
    // Counts back from the number of timestamps, which may differ from the number of values;
    // outside them the result is 0.
    const int k = m - 1 - i + firstIndex();
    return (k >= 0 && k < m) ? timestamps[k] : 0.0;
}

QVariantMap ReverseLineData::valuesAt(int index) const
{
    QVariantMap map;
    const int k = valueIndex(index);
    if (k < 0 || k >= yValues.size())
        return map;
    map.insert(QStringLiteral("value"), yValues[k]);
    return map;
}

double ReverseLineData::value(int index) const
{
    const int k = valueIndex(index);
    return (k >= 0 && k < yValues.size()) ? yValues[k] : std::numeric_limits<double>::quiet_NaN();
}

double ReverseLineData::maxValue(int from, int to) const
{
    // Bars run against the storage, so the ends swap: of 5 values without offsets, bars 1 and 2
    // (from 1, to 3) are positions 2 and 3, passed as 2 and 4.
    return maxOverValues(valueIndex(to - 1), valueIndex(from) + 1);
}

double ReverseLineData::minValue(int from, int to) const
{
    return minOverValues(valueIndex(to - 1), valueIndex(from) + 1);
}

std::pair<double, double> ReverseLineData::valueRange(int from, int to) const
{
    return rangeOverValues(valueIndex(to - 1), valueIndex(from) + 1);
}

QRectF ReverseLineData::boundingRect() const
{
    if (d_boundingRect.width() < 0 && size() != 0) {
        // Both ends are held within the stored values, because the loop reads through a plain
        // pointer.
        const int from = std::max(valueIndex(roiTo - 1), 0);
        const int to = std::min(valueIndex(roiFrom) + 1, yValues.size());
        if (from < to) {
            d_boundingRect.setRight(from);
            d_boundingRect.setLeft(to);
            const double *b = yValues.constData();
            double lo = 0, hi = 0;
            bool any = false;
            for (int k = from; k < to; ++k) {
                const double v = b[k];
                // True only for NaN, which must not become the first lo and hi: later comparisons
                // with it would all fail.
                if (v != v)
                    continue;
                if (!any || v < lo)
                    lo = v;
                if (!any || v > hi)
                    hi = v;
                any = true;
            }
            if (any) {
                d_boundingRect.setBottom(hi);
                d_boundingRect.setTop(lo);
            }
        }
    }
    return d_boundingRect;
}

/*
 * Maps bars and sample numbers to positions in one value array, for drawing, lookup and range
 * queries. Calls that take a bar subtract indexShift() to reach the array, while sample() and
 * timestamp() count from the first drawn sample and add the first index. Replacing the values goes
 * through valuesChanged() first; moving the offset or first index calls resetCache(), because the
 * same bar range then covers other values.
 */
#include "chart/LineData.h"

#include "chart/CandleColumns.h"

#include <algorithm>
#include <limits>

LineData::LineData()
{
    resetCache();
}

LineData::LineData(const QVector<double> &values, int xOffset, int limit)
    : AbstractLineData(values), m_xOffset(xOffset), m_limit(limit)
{
}

int LineData::usedCount() const
{
    const int n = yValues.size();
    return m_limit >= 0 ? std::min(m_limit, n) : n;
}

size_t LineData::size() const
{
    if (yValues.isEmpty())
        return 0;
    // The skipped head counts against the used values: 100 values, no limit and first index 26
    // give 74 samples. A first index past the end gives 0, not a negative count turned into a huge
    // size_t.
    const int n = usedCount() - m_firstIndex;
    return n > 0 ? size_t(n) : 0;
}

QPointF LineData::sample(size_t i) const
{
    const int j = int(i) + m_firstIndex;
    const double y = (j >= 0 && j < yValues.size()) ? yValues[j] : std::numeric_limits<double>::quiet_NaN();
    return QPointF(double(int(i) + m_xOffset), y);
}

double LineData::timestamp(int i) const
{
    const int j = i + m_firstIndex;
    return (j >= 0 && j < timestamps.size()) ? timestamps[j] : 0.0;
}

void LineData::setSamples(QSharedPointer<TACandles> samples)
{
    valuesChanged();
    if (!samples) {
        yValues.clear();
        timestamps.clear();
        return;
    }
    yValues = candleCloses(*samples);
    timestamps = candleTimes(*samples);
}

QVariantMap LineData::valuesAt(int index) const
{
    return AbstractLineData::valuesAt(index - indexShift());
}

double LineData::value(int index) const
{
    const int j = index - indexShift();
    if (m_limit != -1 && j >= m_limit)
        return std::numeric_limits<double>::quiet_NaN();
    return AbstractLineData::value(j);
}

double LineData::maxValue(int from, int to) const
{
    const int d = indexShift();
    // The end is cut at usedCount(), so values held beyond the limit do not stretch the range.
    return maxOverValues(from - d, std::min(to - d, usedCount()));
}

double LineData::minValue(int from, int to) const
{
    const int d = indexShift();
    return minOverValues(from - d, std::min(to - d, usedCount()));
}

std::pair<double, double> LineData::valueRange(int from, int to) const
{
    const int d = indexShift();
    return rangeOverValues(from - d, std::min(to - d, usedCount()));
}

int LineData::indexShift() const
{
    return m_xOffset - m_firstIndex;
}

void LineData::setValues(const QVector<double> &values)
{
    valuesChanged();
    yValues = values;
}

void LineData::setXOffset(int offset)
{
    m_xOffset = offset;
    resetCache();
}

void LineData::setFirstIndex(int index)
{
    m_firstIndex = index;
    resetCache();
}

QVector<double> LineData::takeValues()
{
    valuesChanged();
    QVector<double> v;
    // The swap passes the storage on without a second reference to it, so a caller's write does
    // not detach because of this series.
    v.swap(yValues);
    return v;
}

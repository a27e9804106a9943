/*
 * Serves a line whose values are worked out from two arrays at the moment they are read. The first
 * array sits in the LineData base and the second in m_other, and reads go through at() once the
 * index is known to lie within the shorter of the two. Value and range queries take chart
 * positions, which indexShift() turns into value indexes, while sample() counts from the first
 * index. To change the arrays in place, takeValues() has to come first and setLines() afterwards.
 */
#include "chart/CombinedLineData.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <limits>

CombinedLineData::CombinedLineData(const QVector<double> &a, const QVector<double> &b, Combination how, int xOffset)
    : LineData(a, xOffset, -1), m_other(b), m_how(how)
{
}

size_t CombinedLineData::size() const
{
    // A negative limit means no limit. With arrays of 100 and 90 values, no limit and a first
    // index of 26, c is 90 and 64 samples remain. A first index past the end gives 0 instead of a
    // negative count turned into a huge unsigned one.
    const int c = combinedCount();
    const int used = limit() >= 0 ? std::min(limit(), c) : c;
    const int n = used - firstIndex();
    return c > 0 && n > 0 ? size_t(n) : 0;
}

QPointF CombinedLineData::sample(size_t i) const
{
    // With a first index of 26 and an x offset of 52, sample 0 reads value 26 and is drawn at x
    // 52.
    const int j = int(i) + firstIndex();
    const double y = (j >= 0 && j < combinedCount()) ? at(j) : std::numeric_limits<double>::quiet_NaN();
    return QPointF(double(int(i) + xOffset()), y);
}

QVariantMap CombinedLineData::valuesAt(int index) const
{
    QVariantMap map;
    const int j = index - indexShift();
    if (j < 0 || j >= combinedCount())
        return map;
    map.insert(QStringLiteral("value"), at(j));
    if (j > 0 && j < timestamps.size())
        map.insert(QStringLiteral("timestamp"), QDateTime::fromMSecsSinceEpoch(qint64(timestamps[j])));
    return map;
}

double CombinedLineData::value(int index) const
{
    const int j = index - indexShift();
    if ((limit() != -1 && j >= limit()) || j < 0 || j >= combinedCount())
        return std::numeric_limits<double>::quiet_NaN();
    return at(j);
}

void CombinedLineData::scan(int from, int to, double &lo, bool &hasLo, double &hi, bool &hasHi) const
{
    hasLo = hasHi = false;
    lo = hi = 0;
    from = std::max(from, 0);
    to = std::min(to, combinedCount());
    for (int j = from; j < to; ++j) {
        const double v = at(j);
        // Comparisons with NaN are false, so a NaN taken as the first value would stay in lo and
        // hi for good.
        if (std::isnan(v))
            continue;
        if (!hasLo || v < lo)
            lo = v;
        if (!hasHi || v > hi)
            hi = v;
        hasLo = hasHi = true;
    }
}

double CombinedLineData::maxValue(int from, int to) const
{
    return valueRange(from, to).second;
}

double CombinedLineData::minValue(int from, int to) const
{
    return valueRange(from, to).first;
}

std::pair<double, double> CombinedLineData::valueRange(int from, int to) const
{
    if (size() == 0)
        return {0, 0};
    const int d = indexShift();
    double lo, hi;
    bool hasLo, hasHi;
    scan(from - d, std::min(to - d, usedCount()), lo, hasLo, hi, hasHi);
    return {hasLo ? lo : 0, hasHi ? hi : 0};
}

QRectF CombinedLineData::boundingRect() const
{
    if (d_boundingRect.width() >= 0 || size() == 0)
        return d_boundingRect;
    const int d = indexShift();
    const int from = std::max(roiFrom - d, 0);
    const int to = std::min(roiTo - d, std::min(int(size()), combinedCount()));
    if (from >= to)
        return d_boundingRect;
    d_boundingRect.setRight(from);
    d_boundingRect.setLeft(to);
    double lo, hi;
    bool hasLo, hasHi;
    scan(from, to, lo, hasLo, hi, hasHi);
    if (hasLo && hasHi) {
        d_boundingRect.setBottom(hi);
        d_boundingRect.setTop(lo);
    }
    return d_boundingRect;
}

QVector<double> CombinedLineData::takeValues()
{
    // QVector shares its storage until a write, so while m_other still refers to the second array,
    // a write by its owner would copy it.
    m_other = QVector<double>();
    return LineData::takeValues();
}

void CombinedLineData::setLines(const QVector<double> &a, const QVector<double> &b)
{
    setValues(a);
    m_other = b;
}

QVector<double> CombinedLineData::combined() const
{
    QVector<double> out(combinedCount());
    for (int j = 0; j < out.size(); ++j)
        out[j] = at(j);
    return out;
}

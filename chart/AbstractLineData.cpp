/*
 * Holds one value per index for a line on a Qwt plot and finds the lowest and highest value in a
 * span. The virtual queries by bar index pass their span on to protected helpers working on value
 * indexes, which clamp it and then either scan directly or use block extremes built on demand. A
 * new rectangle of interest resets the bounding rectangle, whose vertical edges come from the
 * values in that span. NaN values never count as an extreme.
 */
#include "chart/AbstractLineData.h"

#include "chart/NaNExtremes.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <limits>

AbstractLineData::AbstractLineData(const QVector<double> &values)
    : yValues(values)
{
    resetCache();
}

AbstractLineData::~AbstractLineData() = default;

namespace {
// Spans longer than this use the block extremes.
const int kLongSpan = 4 * BlockExtremes::Block;
} // namespace

// A long span uses blocks that match the current value count, or triggers a build when it covers
// at least an eighth of the values: of 80000 values, that is 10000 or more.
bool AbstractLineData::useBlocks(int from, int to) const
{
    const int span = to - from;
    if (span <= kLongSpan)
        return false;
    return (m_blocks.isBuilt() && m_blocks.size() == yValues.size()) || span * 8 >= yValues.size();
}

const BlockExtremes &AbstractLineData::blocks() const
{
    // A change of values that keeps the count is not noticed here, so it must be followed by
    // valuesChanged().
    if (!m_blocks.isBuilt() || m_blocks.size() != yValues.size()) {
        const double *v = yValues.constData();
        // The single value column also serves as both the low and the high column, so the block
        // minimum and maximum describe the same line.
        m_blocks.build(&v, 1, v, v, yValues.size());
    }
    return m_blocks;
}

void AbstractLineData::setRectOfInterest(const QRectF &rect)
{
    const int from = qRound(rect.left());
    const int to = qRound(rect.right());
    if (from == roiFrom && to == roiTo)
        return;
    roiFrom = from;
    roiTo = to;
    resetCache();
}

double AbstractLineData::timestamp(int i) const
{
    return (i >= 0 && i < timestamps.size()) ? timestamps[i] : 0.0;
}

QVariantMap AbstractLineData::valuesAt(int j) const
{
    QVariantMap map;
    if (j < 0 || j >= yValues.size())
        return map;
    map.insert(QStringLiteral("value"), yValues[j]);
    if (j > 0 && j < timestamps.size())
        map.insert(QStringLiteral("timestamp"), QDateTime::fromMSecsSinceEpoch(qint64(timestamp(j))));
    return map;
}

double AbstractLineData::value(int j) const
{
    // Outside the values this gives NaN, the mark for no value, whereas the extremes below fall
    // back to 0.
    return (j >= 0 && j < yValues.size()) ? yValues[j] : std::numeric_limits<double>::quiet_NaN();
}

double AbstractLineData::maxOverValues(int from, int to) const
{
    if (size() == 0)
        return 0;
    from = std::max(from, 0);
    // The end is exclusive, so clamping it to the value count still includes the last value.
    to = std::min(to, yValues.size());
    if (from > to)
        return 0;
    const double *b = yValues.constData();
    if (useBlocks(from, to)) {
        double lo, hi;
        bool hasLo, hasHi;
        blocks().range(b, b, from, to, lo, hasLo, hi, hasHi);
        return hasHi ? hi : 0;
    }
    const double *p = maxElementSkippingNaN(b + from, b + to);
    // The end pointer means the span held nothing but NaN; it must not be dereferenced.
    return p == b + to ? 0 : *p;
}

double AbstractLineData::minOverValues(int from, int to) const
{
    if (size() == 0)
        return 0;
    from = std::max(from, 0);
    to = std::min(to, yValues.size());
    if (from > to)
        return 0;
    const double *b = yValues.constData();
    if (useBlocks(from, to)) {
        double lo, hi;
        bool hasLo, hasHi;
        blocks().range(b, b, from, to, lo, hasLo, hi, hasHi);
        return hasLo ? lo : 0;
    }
    const double *p = minElementSkippingNaN(b + from, b + to);
    return p == b + to ? 0 : *p;
}

std::pair<double, double> AbstractLineData::rangeOverValues(int from, int to) const
{
    if (size() == 0)
        return {0, 0};
    from = std::max(from, 0);
    to = std::min(to, yValues.size());
    if (from >= to)
        return {0, 0};
    const double *b = yValues.constData();
    if (useBlocks(from, to)) {
        double lo, hi;
        bool hasLo, hasHi;
        blocks().range(b, b, from, to, lo, hasLo, hi, hasHi);
        return {hasLo ? lo : 0, hasHi ? hi : 0};
    }
    // One pass finds both extremes, where separate minimum and maximum calls would scan the span
    // twice.
    const auto mm = minMaxElementSkippingNaN(b + from, b + to);
    return {mm.first == b + to ? 0 : *mm.first, mm.second == b + to ? 0 : *mm.second};
}

double AbstractLineData::maxValue(int from, int to) const
{
    return maxOverValues(from, to);
}

double AbstractLineData::minValue(int from, int to) const
{
    return minOverValues(from, to);
}

std::pair<double, double> AbstractLineData::valueRange(int from, int to) const
{
    return rangeOverValues(from, to);
}

int AbstractLineData::indexShift() const
{
    // The shift is what boundingRect() subtracts from a bar index to get a value index. An
    // override returning 5 would turn bars 100 to 200 into values 95 to 195.
    return 0;
}

void AbstractLineData::boundingRectOverValues(int from, int to) const
{
    from = std::max(from, 0);
    // The subclass's size() may be smaller than the value count, so the span is held to both.
    to = std::min(to, std::min(int(size()), yValues.size()));
    if (from >= to)
        return;
    d_boundingRect.setRight(from);
    d_boundingRect.setLeft(to);
    const double *b = yValues.constData();
    double lo = 0, hi = 0;
    bool found = false;
    if (useBlocks(from, to)) {
        bool hasLo, hasHi;
        blocks().range(b, b, from, to, lo, hasLo, hi, hasHi);
        found = hasLo && hasHi;
    } else {
        const auto p = minMaxElementSkippingNaN(b + from, b + to);
        found = p.first != b + to;
        if (found) {
            lo = *p.first;
            hi = *p.second;
        }
    }
    // With only NaN in the span the vertical edges stay as they were, rather than taking the
    // placeholder zeros in lo and hi.
    if (found) {
        d_boundingRect.setBottom(hi);
        d_boundingRect.setTop(lo);
    }
}

QRectF AbstractLineData::boundingRect() const
{
    if (d_boundingRect.width() < 0 && size() != 0)
        boundingRectOverValues(roiFrom - indexShift(), roiTo - indexShift());
    return d_boundingRect;
}

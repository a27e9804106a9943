/*
 * Serves price bars held as parallel columns to a Qwt plot and answers questions about the
 * extremes of a span of bars. Short spans are scanned directly, while long ones can go through
 * block extremes that are built on demand and kept for later calls. The rectangle of interest
 * picks the bars whose lowest low and highest high shape the bounding rectangle. Extremes skip NaN
 * prices and come back as 0 when no price is found.
 */
#include "chart/AbstractBarData.h"

#include "chart/NaNExtremes.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

AbstractBarData::AbstractBarData()
{
    resetCache();
}

AbstractBarData::~AbstractBarData() = default;

namespace {
const int kLongSpan = 4 * BlockExtremes::Block;
} // namespace

// Past kLongSpan, blocks already built for the current bar count are used at once; otherwise the
// span must cover at least an eighth of the bars to justify a build. With 80000 bars and nothing
// built, 10000 bars meet that share and 9999 do not.
bool AbstractBarData::useBlocks(int from, int to) const
{
    const int span = to - from;
    if (span <= kLongSpan || to > low.size() || to > open.size() || to > close.size())
        return false;
    const int n = std::min(std::min(open.size(), close.size()), std::min(high.size(), low.size()));
    return (m_blocks.isBuilt() && m_blocks.size() == n) || span * 8 >= n;
}

const BlockExtremes &AbstractBarData::blocks() const
{
    const int n = std::min(std::min(open.size(), close.size()), std::min(high.size(), low.size()));
    // Only the bar count is compared, so prices replaced without a change of count need
    // barsChanged(), or the old extremes would still be served.
    if (!m_blocks.isBuilt() || m_blocks.size() != n) {
        const double *cols[4] = {open.constData(), high.constData(), low.constData(), close.constData()};
        m_blocks.build(cols, 4, low.constData(), high.constData(), n);
    }
    return m_blocks;
}

size_t AbstractBarData::size() const
{
    return size_t(open.size());
}

QwtOHLCSample AbstractBarData::sample(size_t i) const
{
    const int k = int(i);
    // The index is checked against open alone, so the other three price columns must be at least
    // as long.
    if (k < 0 || k >= open.size())
        return QwtOHLCSample(0, 0, 0, 0, 0);
    const double o = open[k], c = close[k], h = high[k], l = low[k];
    if (skipInvalid && (std::isnan(o) || std::isnan(c) || std::isnan(h) || std::isnan(l)))
        return QwtOHLCSample(0, 0, 0, 0, 0);
    return QwtOHLCSample(double(k), o, h, l, c);
}

void AbstractBarData::setRectOfInterest(const QRectF &rect)
{
    const int from = qRound(rect.left());
    const int to = qRound(rect.right());
    // Edges are rounded to whole bars, so a left edge moving from 10.2 to 10.4 causes no reset.
    if (from == roiFrom && to == roiTo)
        return;
    roiFrom = from;
    roiTo = to;
    resetCache();
}

double AbstractBarData::timeAt(int index) const
{
    return (index >= 0 && index < time.size()) ? time[index] : 0.0;
}

QVariantMap AbstractBarData::valuesAt(int index) const
{
    QVariantMap map;
    if (index < 0 || index >= time.size() || index >= open.size())
        return map;
    map.insert(QStringLiteral("open"), open[index]);
    map.insert(QStringLiteral("high"), high[index]);
    map.insert(QStringLiteral("low"), low[index]);
    map.insert(QStringLiteral("close"), close[index]);
    map.insert(QStringLiteral("timestamp"), QDateTime::fromMSecsSinceEpoch(qint64(time[index])));
    map.insert(QStringLiteral("volume"), int(index < volume.size() ? volume[index] : 0.0));
    return map;
}

double AbstractBarData::maxHigh(int from, int to) const
{
    if (open.isEmpty())
        return 0;
    from = std::max(from, 0);
    // The end is exclusive: a span from 0 to 3 reads bars 0, 1 and 2.
    to = std::min(to, high.size());
    if (from > to)
        return 0;
    const double *b = high.constData();
    if (useBlocks(from, to)) {
        double lo, hi;
        bool hasLo, hasHi;
        blocks().range(low.constData(), b, from, to, lo, hasLo, hi, hasHi);
        return hasHi ? hi : 0;
    }
    const double *p = maxElementSkippingNaN(b + from, b + to);
    return p == b + to ? 0 : *p;
}

double AbstractBarData::minLow(int from, int to) const
{
    if (open.isEmpty())
        return 0;
    from = std::max(from, 0);
    to = std::min(to, low.size());
    if (from > to)
        return 0;
    const double *b = low.constData();
    if (useBlocks(from, to)) {
        double lo, hi;
        bool hasLo, hasHi;
        blocks().range(b, high.constData(), from, to, lo, hasLo, hi, hasHi);
        return hasLo ? lo : 0;
    }
    const double *p = minElementSkippingNaN(b + from, b + to);
    return p == b + to ? 0 : *p;
}

std::pair<double, double> AbstractBarData::priceRange(int from, int to) const
{
    // Both calls are virtual, so overriding either one also changes this range.
    return {minLow(from, to), maxHigh(from, to)};
}

QRectF AbstractBarData::boundingRect() const
{
    if (d_boundingRect.width() < 0 && !open.isEmpty()) {
        d_boundingRect.setRight(roiFrom);
        d_boundingRect.setLeft(roiTo);
        d_boundingRect.setBottom(maxHigh(roiFrom, roiTo));
        d_boundingRect.setTop(minLow(roiFrom, roiTo));
    }
    return d_boundingRect;
}

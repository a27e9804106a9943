/*
 * Trims an interval curve to the samples in view before Qwt draws it, and serves band samples
 * straight from the lines' vectors. drawSeries() finds the range by binary search, so positions
 * must ascend with the index; those of BandData do, being consecutive bar indexes. BandData works
 * out a sample when asked and caches just the bounding rectangle.
 */
#include "chart/PlotIntervalCurve.h"

#include <qwt_scale_map.h>

#include <algorithm>
#include <cmath>

PlotIntervalCurve::PlotIntervalCurve(const QString &title)
    : QwtPlotIntervalCurve(title)
{
}

void PlotIntervalCurve::drawSeries(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                                   const QRectF &canvasRect, int from, int to) const
{
    const int n = int(dataSize());
    if (n <= 0)
        return;
    if (to < 0)
        to = n - 1;
    if (orientation() == Qt::Vertical) {
        // Positions ascend with the index: keep the samples in view and one neighbour each side.
        const double a = xMap.invTransform(canvasRect.left()), b = xMap.invTransform(canvasRect.right());
        // On an inverted axis the left edge has the larger value.
        const double lo = std::min(a, b), hi = std::max(a, b);
        int l = from, h = to + 1;
        while (l < h) {
            const int m = l + (h - l) / 2;
            if (sample(m).value < lo) l = m + 1; else h = m;
        }
        const int first = l;
        l = from;
        h = to + 1;
        while (l < h) {
            const int m = l + (h - l) / 2;
            if (sample(m).value <= hi) l = m + 1; else h = m;
        }
        // With positions 0 to 99 and a view from 10.5 to 20.5, first is 11 and l is 21, so samples
        // 10 to 21 are drawn; the outer two carry the band to the canvas edges.
        from = std::max(from, first - 1);
        to = std::min(to, l);
        if (from > to)
            return;
    }
    QwtPlotIntervalCurve::drawSeries(painter, xMap, yMap, canvasRect, from, to);
}

BandData::BandData(const QVector<double> &lower, const QVector<double> &upper, int first, int count, int shift)
    : m_lower(lower), m_upper(upper), m_first(first), m_count(std::max(0, count)), m_shift(shift)
{
}

BandData::BandData(const QVector<double> &lowerA, const QVector<double> &lowerB, const QVector<double> &upper,
                   int first, int count, int shift)
    : m_lower(lowerA), m_lowerB(lowerB), m_upper(upper), m_first(first),
      m_count(std::max(0, count)), m_shift(shift)
{
}

size_t BandData::size() const
{
    return size_t(m_count);
}

QwtIntervalSample BandData::sample(size_t i) const
{
    // With first 20 and shift 5, sample 0 reads index 20 of the lines and sits at position 25.
    const int j = int(i) + m_first;
    return QwtIntervalSample(j + m_shift, lowerAt(j), m_upper.at(j));
}

QRectF BandData::boundingRect() const
{
    // A negative width marks a rectangle not worked out yet; a band with no number in it stays so
    // and is scanned again on the next call.
    if (d_boundingRect.width() < 0.0) {
        double lo = 0, hi = 0;
        bool any = false;
        for (int i = 0; i < m_count; ++i) {
            const int j = i + m_first;
            for (double v : {lowerAt(j), m_upper.at(j)}) {
                // Each end is tested alone, so a NaN lower end does not drop the upper one.
                if (std::isnan(v))
                    continue;
                lo = any ? std::min(lo, v) : v;
                hi = any ? std::max(hi, v) : v;
                any = true;
            }
        }
        if (m_count > 0 && any)
            d_boundingRect = QRectF(m_first + m_shift, lo, m_count - 1, hi - lo);
    }
    return d_boundingRect;
}

/*
 * Divides the price range of the bars between two anchors into four equal parts. Each change of an
 * anchor leads to dataChanged, which scans the bars of the candle pane, rebuilds five level lines
 * and puts both anchors on the middle one. Painting and hit testing then use these stored results.
 * When no range can be found, the previous lines remain.
 */
#include "chart/drawings/QuadrantLines.h"

#include "chart/CandleColumns.h"
#include "chart/CandlePlot.h"
#include "chart/drawings/DrawingType.h"

#include <QPainter>

#include <algorithm>
#include <limits>

namespace drawingobjects {

QuadrantLines::QuadrantLines()
{
    initSamples();
}

int QuadrantLines::drawingType() const
{
    return QuadrantLinesType;
}

QString QuadrantLines::key() const
{
    return QStringLiteral("quadrant-lines");
}

QPainterPath QuadrantLines::shape() const
{
    return QPainterPath();
}

bool QuadrantLines::hitTest(const QPointF &point) const
{
    // Both anchors sit on the middle level after a computation, so only that line can be clicked,
    // not the other four.
    return hitTestSegment(point, QLineF(p1(), p2()));
}

void QuadrantLines::moveHandle(int handle, double x, double y)
{
    if (handle != 0 && handle != 1) {
        AbstractDrawing::moveHandle(handle, x, y);
        return;
    }
    // An x of at least 1 keeps a dragged anchor from becoming the point (0, 0), which dataChanged
    // takes as not yet placed.
    x = std::max(x, 1.0);
    const int other = 1 - handle;
    setAnchor(handle, QPointF(x, y));
    // The other anchor takes the same height, so the line between them stays level even if no bars
    // are found to compute a middle.
    setAnchor(other, QPointF(anchor(other).x(), y));
    dataChanged();
}

void QuadrantLines::dataChanged()
{
    const QPointF a = p1(), b = p2();
    if (a.isNull() || b.isNull())
        return;
    // On a plot that is not a candle pane, or one without samples, there are no bars to measure.
    const auto *pane = dynamic_cast<const CandlePlot *>(plot());
    if (!pane || !pane->samples())
        return;
    const TACandles &bars = *pane->samples();
    const int count = candleHighs(bars).size();
    if (count == 0)
        return;
    const int right = barIndexTruncated(std::max(a.x(), b.x()));
    const int left = barIndexTruncated(std::min(a.x(), b.x()));
    const int first = std::clamp(left, 0, count);
    // The right anchor's bar is included, hence the + 1. With 100 bars, anchors at 5 and 8 cover
    // bars 5 to 8; a right anchor at 120 stops at bar 99.
    const int last = right < count ? std::clamp(right + 1, 0, count) : count;
    // No bar between the anchors: no range to divide, so the lines stay as they were.
    if (last <= first)
        return;
    double low = std::numeric_limits<double>::max(), high = std::numeric_limits<double>::min();
    for (int i = first; i < last; ++i) {
        low = std::min(low, candleLows(bars)[i]);
        high = std::max(high, candleHighs(bars)[i]);
    }
    // For a low of 10 and a high of 18, q is 2 and the levels are 10, 12, 14, 16 and 18, with the
    // anchors at 14.
    const double q = (high - low) * 0.25;
    m_lines.clear();
    double level = low;
    for (int i = 0; i < 5; ++i) {
        // The top line uses the high itself, so that rounding in the repeated addition cannot put
        // it beside the highest bar.
        m_lines.append(QLineF(right, i == 4 ? high : level, left, i == 4 ? high : level));
        level += q;
    }
    const double middle = low + 2 * q;
    setAnchorY(0, middle);
    setAnchorY(1, middle);
}

void QuadrantLines::drawCurve(QPainter *painter, int, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                              const QRectF &canvasRect, int, int) const
{
    drawLines(painter, xMap, yMap, canvasRect, m_lines);
    // The second anchor's handle shows even when the drawing is not selected.
    drawHandle(painter, xMap, yMap, canvasRect, p2());
    if (isSelected())
        drawSelection(painter, xMap, yMap, canvasRect, {p1(), p2()});
}

} // namespace drawingobjects

/*
 * Repeats vertical lines at the bar distance between two anchors. Painting turns the canvas edges
 * into bar positions, asks positions() for the lines around that range and draws them over the
 * full height. Prices of the anchors play no part in where the lines stand.
 */
#include "chart/drawings/CycleLines.h"

#include "chart/drawings/DrawingType.h"

#include <QPainter>
#include <qwt_scale_map.h>

#include <algorithm>
#include <cmath>

namespace drawingobjects {

namespace {
// Closer than this many pixels the lines would fill the canvas: none are drawn.
const double kMinimumPixelSpacing = 2.0;
} // namespace

CycleLines::CycleLines()
{
    initSamples();
}

int CycleLines::drawingType() const
{
    return CycleLinesType;
}

QString CycleLines::key() const
{
    return QStringLiteral("cycle_lines");
}

QPainterPath CycleLines::shape() const
{
    return m_path;
}

bool CycleLines::hitTest(const QPointF &point) const
{
    // Only the anchors react to the pointer; the repeated lines don't.
    return hitTestAnchors(point);
}

void CycleLines::dataChanged()
{
    m_line = QLineF(p1(), p2());
    m_path = QPainterPath();
}

QVector<double> CycleLines::positions(double left, double right, double minimumSpacing) const
{
    QVector<double> xs;
    const double x1 = p1().x();
    const double h = std::abs(p2().x() - x1);
    // The last test treats a distance of up to 1e-12 bars as zero, which would otherwise be
    // divided by below.
    if (!std::isfinite(h) || !std::isfinite(left) || !std::isfinite(right) || h < minimumSpacing
        || std::abs(h) * 1e12 <= std::min(std::abs(1 + h), 1.0))
        return xs;
    const bool extendLeft = drawingOptions() & ExtendLeft;
    // k runs over the cycles on one side of the first anchor, from the first one in view.
    auto side = [&](double direction, double firstK, double lastK) {
        const double distanceToView = direction > 0 ? left - x1 : x1 - right;
        // Starting near the view avoids walking through cycles far outside it. With x1 = 100, h =
        // 10 and a view of 125 to 152, k runs from 2 to 6 and gives 120 to 160, one line beyond
        // each edge.
        const double start = std::max(firstK, std::floor(distanceToView / h));
        for (double k = start; k <= lastK; ++k)
            xs.append(x1 + direction * k * h);
    };
    if (x1 <= p2().x()) {
        side(1, 0, std::ceil((right - x1) / h));
        // The opposite side starts at k = 1 because the line at the first anchor is already in the
        // list. The result is therefore not sorted across both sides.
        if (extendLeft)
            side(-1, 1, std::ceil((x1 - left) / h));
    } else {
        side(-1, 0, std::ceil((x1 - left) / h));
        if (extendLeft)
            side(1, 1, std::ceil((right - x1) / h) + 1);
    }
    return xs;
}

void CycleLines::drawCurve(QPainter *painter, int, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                           const QRectF &canvasRect, int, int) const
{
    drawSelectedLine(painter, xMap, yMap, canvasRect, m_line);
    const double left = xMap.invTransform(canvasRect.left());
    const double right = xMap.invTransform(canvasRect.right());
    const double h = std::abs(p2().x() - p1().x());
    // The lines stand at bars and span the canvas from edge to edge, whatever the price scale.
    if (std::abs(h) * 1e12 <= std::min(std::abs(1 + h), 1.0)) {
        // Anchors on the same bar define no cycle, so a single line stands at the first one.
        drawVerticalLines(painter, xMap, canvasRect, {p1().x()});
    } else {
        const double barPixels = std::abs(xMap.transform(1) - xMap.transform(0));
        // Converts the pixel limit into bars: at 0.5 pixels per bar, lines must be at least 4 bars
        // apart.
        const double minimumSpacing = barPixels > 0 ? kMinimumPixelSpacing / barPixels : 0;
        drawVerticalLines(painter, xMap, canvasRect, positions(left, right, minimumSpacing));
    }
    if (isSelected())
        drawSelection(painter, xMap, yMap, canvasRect, {p1(), p2()});
}

} // namespace drawingobjects

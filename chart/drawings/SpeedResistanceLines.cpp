/*
 * Derives a fan of three segments from two anchors and paints them. dataChanged() does the
 * arithmetic and stores prices and segments; drawCurve() only reads that result, extending the
 * lines rightwards when the option set in the constructor is on.
 */
#include "chart/drawings/SpeedResistanceLines.h"

#include "chart/drawings/DrawingType.h"

#include <QPainter>

namespace drawingobjects {

SpeedResistanceLines::SpeedResistanceLines()
{
    initSamples();
    setDrawingOptions(ExtendRight);
}

int SpeedResistanceLines::drawingType() const
{
    return SpeedResistanceLinesType;
}

QString SpeedResistanceLines::key() const
{
    return QStringLiteral("speed_resistance_lines");
}

QPainterPath SpeedResistanceLines::shape() const
{
    return QPainterPath();
}

bool SpeedResistanceLines::hitTest(const QPointF &point) const
{
    return hitTestSegment(point, QLineF(p1(), p2()));
}

void SpeedResistanceLines::dataChanged()
{
    // With anchor prices 100 and 130 the ratios give 120.01 and 109.99. Both are placed at the
    // second anchor's x, so all three segments share start and end bars.
    const QPointF a = p1(), b = p2();
    m_prices.clear();
    for (double ratio : {0.667, 0.333})
        m_prices.append(a.y() + ratio * (b.y() - a.y()));
    m_lines = {QLineF(a, QPointF(b.x(), m_prices[0])), QLineF(a, QPointF(b.x(), m_prices[1])), QLineF(a, b)};
}

void SpeedResistanceLines::drawCurve(QPainter *painter, int, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                                     const QRectF &canvasRect, int, int) const
{
    // The extended form adds a handle at the second anchor even when the drawing is not selected.
    if (drawingOptions() & ExtendRight) {
        drawLinesExtendedRight(painter, xMap, yMap, canvasRect, m_lines);
        drawHandle(painter, xMap, yMap, canvasRect, p2());
    } else {
        drawLines(painter, xMap, yMap, canvasRect, m_lines);
    }
    if (isSelected())
        drawSelection(painter, xMap, yMap, canvasRect, {p1(), p2()});
}

} // namespace drawingobjects

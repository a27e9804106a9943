/*
 * Draws circles round the second anchor, sized by its distance to the first. The radii are worked
 * out in pixels at each paint, since they depend on the scale maps; only the guide line is kept in
 * plot coordinates.
 */
#include "chart/drawings/FibCircle.h"

#include "chart/drawings/DrawingType.h"

#include <QPainter>
#include <qwt_painter.h>

#include <cmath>

namespace drawingobjects {

FibCircle::FibCircle()
    : m_ratios({0.382, 0.5, 0.618, 1.382, 1.618})
{
    initSamples();
}

int FibCircle::drawingType() const
{
    return FibCircleType;
}

QString FibCircle::key() const
{
    return QStringLiteral("fib_circle");
}

QPainterPath FibCircle::shape() const
{
    return QPainterPath();
}

bool FibCircle::hitTest(const QPointF &point) const
{
    // Only the segment between the anchors reacts to the mouse, not the circles.
    return hitTestSegment(point, QLineF(p1(), p2()));
}

void FibCircle::dataChanged()
{
    if (p2().isNull() || p1().isNull())
        return;
    m_guideLine = QLineF(p2(), p1());
}

void FibCircle::drawCurve(QPainter *painter, int, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                          const QRectF &canvasRect, int, int) const
{
    drawSelectedLine(painter, xMap, yMap, canvasRect, m_guideLine);
    const QPointF c1 = toPixels(xMap, yMap, p1());
    const QPointF c2 = toPixels(xMap, yMap, p2());
    // Anchors 100 pixels apart give radii of 38.2, 50, 61.8, 138.2 and 161.8 pixels.
    const double length = QLineF(c2, c1).length();
    // An anchor without a finite pixel position would spoil the path, so the circles are left out.
    if (std::isfinite(length) && std::isfinite(c2.x()) && std::isfinite(c2.y())) {
        QPainterPath path;
        for (double r : m_ratios) {
            const double radius = r * length;
            path.addEllipse(c2, radius, radius);
        }
        if (testPaintAttribute(ClipPolygons))
            path = clipPath(canvasRect, path, painter->pen());
        QwtPainter::drawPath(painter, path);
    }
    if (isSelected())
        drawSelection(painter, xMap, yMap, canvasRect, {p1(), p2()});
}

} // namespace drawingobjects

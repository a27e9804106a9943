/*
 * Draws a horizontal line from the anchor to the right, with its price as a label. dataChanged
 * keeps the ray as a short line in plot coordinates, which painting and hit testing both extend.
 */
#include "chart/drawings/HRay.h"

#include "chart/drawings/DrawingType.h"

#include <QPainter>
#include <qwt_scale_map.h>

#include <algorithm>
#include <cmath>

namespace drawingobjects {

HRay::HRay()
{
    initSamples();
}

int HRay::drawingType() const
{
    return HRayType;
}

QString HRay::key() const
{
    return QStringLiteral("horizontal_ray");
}

QPainterPath HRay::shape() const
{
    return QPainterPath();
}

int HRay::anchorCount() const
{
    return 1;
}

void HRay::dataChanged()
{
    // The second point, one unit to the right, only gives the direction.
    m_line = QLineF(p1(), QPointF(p1().x() + 1, p1().y()));
}

bool HRay::hitTest(const QPointF &point) const
{
    return hitTestRay(point, m_line);
}

void HRay::drawCurve(QPainter *painter, int, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                     const QRectF &canvasRect, int, int) const
{
    drawLineExtendedRight(painter, xMap, yMap, canvasRect, m_line);
    if (isSelected())
        drawSelection(painter, xMap, yMap, canvasRect, {p1()});
    const QPointF a = toPixels(xMap, yMap, p1());
    if (!std::isfinite(a.x()) || !std::isfinite(a.y()))
        return;
    // Keeps the label in view when the anchor is off to the left: with the canvas edge at 0, an
    // anchor at -50 puts it at 12, one at 200 at 212.
    drawTextAt(painter, axisLabel(yAxis(), m_line.y1()), QPointF(std::max(canvasRect.left(), a.x()) + 12, a.y()));
}

} // namespace drawingobjects

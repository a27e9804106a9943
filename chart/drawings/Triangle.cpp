/*
 * Keeps a closed path through three anchors, rebuilt in dataChanged() and shared by painting and
 * hit testing. The path stays in the anchors' coordinates, and drawPath() receives the scale maps
 * along with it.
 */
#include "chart/drawings/Triangle.h"

#include "chart/drawings/DrawingType.h"

#include <QPainter>

namespace drawingobjects {

Triangle::Triangle()
{
    initSamples();
    setDrawingAttribute(Fillable);
}

int Triangle::drawingType() const
{
    return TriangleType;
}

QString Triangle::key() const
{
    return QStringLiteral("triangle");
}

QPainterPath Triangle::shape() const
{
    return QPainterPath();
}

int Triangle::anchorCount() const
{
    return 3;
}

bool Triangle::hitTest(const QPointF &point) const
{
    // The whole interior counts as a hit, not just the outline.
    return m_path.contains(point);
}

void Triangle::dataChanged()
{
    // Starting from a new path drops the previous triangle; appending would leave both.
    m_path = QPainterPath(p1());
    m_path.lineTo(p2());
    m_path.lineTo(p3());
    m_path.closeSubpath();
}

void Triangle::drawCurve(QPainter *painter, int, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                         const QRectF &canvasRect, int, int) const
{
    drawPath(painter, xMap, yMap, canvasRect, m_path);
    if (isSelected())
        drawSelection(painter, xMap, yMap, canvasRect, {p1(), p2(), p3()});
}

} // namespace drawingobjects

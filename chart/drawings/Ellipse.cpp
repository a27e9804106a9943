/*
 * Keeps an ellipse as a path in plot coordinates, rebuilt from the two anchors whenever they
 * change. Drawing, hit testing and shape() all use that one path, so a point inside the ellipse
 * counts as a hit.
 */
#include "chart/drawings/Ellipse.h"

#include "chart/drawings/DrawingType.h"

#include <QPainter>

namespace drawingobjects {

Ellipse::Ellipse()
{
    initSamples();
    setDrawingAttribute(Fillable);
}

int Ellipse::drawingType() const
{
    return EllipseType;
}

QString Ellipse::key() const
{
    return QStringLiteral("ellipse");
}

QPainterPath Ellipse::shape() const
{
    return m_path;
}

int Ellipse::handleCount() const
{
    return HandleCount;
}

bool Ellipse::hitTest(const QPointF &point) const
{
    return m_path.contains(point);
}

void Ellipse::dataChanged()
{
    updateRectangleHandles();
    updateShape();
}

void Ellipse::updateShape()
{
    m_path = QPainterPath();
    // The anchors may be opposite corners in either order; (5, 10) and (2, 4) become a box at (2,
    // 4), 3 wide and 6 high.
    m_path.addEllipse(QRectF(p1(), p2()).normalized());
}

void Ellipse::drawCurve(QPainter *painter, int, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                        const QRectF &canvasRect, int, int) const
{
    drawPath(painter, xMap, yMap, canvasRect, m_path);
    if (isSelected())
        drawSelection(painter, xMap, yMap, canvasRect);
}

} // namespace drawingobjects

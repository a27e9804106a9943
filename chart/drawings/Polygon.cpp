/*
 * Paints the point list inherited from Polyline as a closed, brushed area and makes its inside
 * clickable. Painting leaves the clipped pixel polygon behind, and hitTest works on that result,
 * so a figure must have been painted before it can be hit.
 */
#include "chart/drawings/Polygon.h"

#include "chart/drawings/DrawingType.h"

#include <QPainter>
#include <qwt_clipper.h>
#include <qwt_painter.h>

namespace drawingobjects {

Polygon::Polygon()
{
    setDrawingAttribute(Fillable);
}

int Polygon::drawingType() const
{
    return PolygonType;
}

QString Polygon::key() const
{
    return QStringLiteral("polygon");
}

bool Polygon::hitTest(const QPointF &point) const
{
    const QRectF square = hitSquare(point);
    if (square.isEmpty() || m_pixelPolygon.size() < 2)
        return false;
    QPainterPath path;
    path.addPolygon(m_pixelPolygon);
    path.closeSubpath();
    // The path is tested as an area, so a click well inside the polygon hits too, unlike the open
    // polyline, where only the line counts.
    return path.intersects(square);
}

void Polygon::drawCurve(QPainter *painter, int, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                        const QRectF &canvasRect, int, int) const
{
    mapPoints(xMap, yMap, canvasRect, false);
    if (m_pixelPolygon.isEmpty())
        return;
    // The last argument closes the polygon while clipping, so the edge from last to first point is
    // cut at the canvas as well.
    if (testPaintAttribute(ClipPolygons))
        m_pixelPolygon = QwtClipper::clipPolygonF(canvasRect, m_pixelPolygon, true);
    painter->save();
    painter->setBrush(brush());
    QwtPainter::drawPolygon(painter, m_pixelPolygon);
    painter->restore();
    if (isSelected())
        drawSelection(painter, xMap, yMap, canvasRect, handlePoints());
}

} // namespace drawingobjects

/*
 * Keeps a four-cornered figure as three anchors plus a computed fourth corner and edge midpoints.
 * dataChanged derives these handles and the closed path, which painting, shape and hitTest all
 * share. Dragging a corner first adjusts its neighbours and then calls dataChanged to rebuild the
 * path.
 */
#include "chart/drawings/Rectangle.h"

#include "chart/drawings/DrawingType.h"

#include <QPainter>

namespace drawingobjects {

Rectangle::Rectangle()
{
    initSamples();
    setDrawingAttribute(Fillable);
}

int Rectangle::drawingType() const
{
    return RectangleType;
}

QString Rectangle::key() const
{
    return QStringLiteral("rectangle");
}

QPainterPath Rectangle::shape() const
{
    return m_path;
}

int Rectangle::anchorCount() const
{
    return 3;
}

int Rectangle::handleCount() const
{
    return HandleCount;
}

bool Rectangle::hitTest(const QPointF &point) const
{
    // Both the point and the path are in plot coordinates; the whole inside counts, with no pixel
    // margin around the edge.
    return m_path.contains(point);
}

void Rectangle::dataChanged()
{
    const QPointF a = p1(), b = p2();
    QPointF c = p3();
    // A null third anchor means only two points were given. From a = (2, 10) and b = (6, 4) it
    // becomes (6, 10), which makes the sides parallel to the axes.
    if (c.isNull()) {
        if (a.isNull() || b.isNull())
            return;
        c = QPointF(b.x(), a.y());
        setHandle(2, c);
    }
    // The fourth corner completes a parallelogram, so a third anchor off the axes gives a slanted
    // figure. In the example, q is (2, 4).
    const QPointF q = b + (a - c);
    setHandle(3, q);
    setHandle(4, (a + c) / 2);
    setHandle(5, (q + b) / 2);
    setHandle(6, (a + q) / 2);
    setHandle(7, (c + b) / 2);
    m_path = QPainterPath(a);
    m_path.lineTo(c);
    m_path.lineTo(b);
    m_path.lineTo(q);
    m_path.lineTo(a);
}

void Rectangle::moveHandle(int handle, double x, double y)
{
    switch (handle) {
    case 0:
        // The third anchor shares its y with the first and its x with the second. Each corner case
        // carries the shared coordinate along, which keeps an upright rectangle upright.
        setAnchorY(2, y);
        setP1(QPointF(x, y));
        break;
    case 1:
        setP3(QPointF(x, p3().y()));
        setP2(QPointF(x, y));
        break;
    case 2:
        setAnchorY(0, y);
        setP2(QPointF(x, p2().y()));
        setP3(QPointF(x, y));
        break;
    default:
        // The edges and the fourth corner move as the base moves them.
        AbstractDrawing::moveHandle(handle, x, y);
        return;
    }
    dataChanged();
}

void Rectangle::drawCurve(QPainter *painter, int, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                          const QRectF &canvasRect, int, int) const
{
    drawPath(painter, xMap, yMap, canvasRect, m_path);
    if (isSelected())
        drawSelection(painter, xMap, yMap, canvasRect);
}

} // namespace drawingobjects

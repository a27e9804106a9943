/*
 * Draws a quadratic curve and keeps its path and middle handle in step with three anchors,
 * rebuilding both whenever an anchor changes.
 */
#include "chart/drawings/Arc.h"

#include "chart/drawings/DrawingType.h"

#include <QPainter>

namespace drawingobjects {

Arc::Arc()
{
    initSamples();
    setDrawingAttribute(Fillable);
}

int Arc::drawingType() const
{
    return ArcType;
}

QString Arc::key() const
{
    return QStringLiteral("arc");
}

QPainterPath Arc::shape() const
{
    return QPainterPath();
}

int Arc::anchorCount() const
{
    return 3;
}

int Arc::handleCount() const
{
    return 4;
}

bool Arc::hitTest(const QPointF &point) const
{
    // An open path counts as closed here, so the area between curve and chord also hits.
    return m_path.contains(point);
}

void Arc::dataChanged()
{
    const QPointF a = p1(), b = p2(), c = p3();
    // The curve's point at half its length parameter: anchors (0,0), (4,0) and control (2,4) give
    // (1,0) + (1,2) = (2,2).
    setHandle(3, (a + b) / 2 / 2 + c / 2);
    m_path = QPainterPath(a);
    m_path.quadTo(c, b);
}

void Arc::moveHandle(int handle, double x, double y)
{
    switch (handle) {
    case 0:
        setP1(QPointF(x, y));
        break;
    case 1:
        setP2(QPointF(x, y));
        break;
    case 2:
        setP3(QPointF(x, y));
        break;
    case 3:
        // The control point that makes the curve pass through (x, y) at its middle.
        setP3(2 * QPointF(x, y) - (p1() + p2()) / 2);
        break;
    default:
        break;
    }
    dataChanged();
}

void Arc::drawCurve(QPainter *painter, int, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                    const QRectF &canvasRect, int, int) const
{
    drawPath(painter, xMap, yMap, canvasRect, m_path);
    // Marks the curve's middle instead of the control point, which lies off the curve.
    if (isSelected())
        drawSelection(painter, xMap, yMap, canvasRect, {p1(), p2(), handlePoint(3)});
}

} // namespace drawingobjects

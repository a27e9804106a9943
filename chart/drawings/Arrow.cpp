/*
 * Draws a line between two anchors and puts heads on its ends. Nothing is cached: each paint reads
 * the anchors again, and the heads are worked out in pixels after mapping, so their size and shape
 * don't depend on the scales.
 */
#include "chart/drawings/Arrow.h"

#include "chart/drawings/DrawingType.h"

#include <QPainter>
#include <QPolygonF>
#include <qwt_painter.h>
#include <qwt_scale_map.h>

#include <cmath>

namespace drawingobjects {

namespace {
const double kHeadLength = 16.0;

// The angle is measured from the downward screen axis, so sine gives x and cosine gives y.
QPointF headOffset(double phi)
{
    return QPointF(kHeadLength * std::sin(phi), kHeadLength * std::cos(phi));
}
} // namespace

Arrow::Arrow()
{
    initSamples();
    setDrawingOptions(ExtendRight);
}

int Arrow::drawingType() const
{
    return ArrowType;
}

QString Arrow::key() const
{
    return QStringLiteral("arrow");
}

QPainterPath Arrow::shape() const
{
    return QPainterPath();
}

bool Arrow::hitTest(const QPointF &point) const
{
    return hitTestByOptions(point, QLineF(p1(), p2()));
}

void Arrow::dataChanged() {}

void Arrow::drawCurve(QPainter *painter, int, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                      const QRectF &canvasRect, int, int) const
{
    drawLinesByOptions(painter, xMap, yMap, canvasRect, {QLineF(p1(), p2())});
    drawHeads(painter, xMap, yMap);
    if (isSelected())
        drawSelection(painter, xMap, yMap, canvasRect, {p1(), p2()});
}

void Arrow::drawHeads(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap) const
{
    const QPointF a = toPixels(xMap, yMap, p1());
    const QPointF b = toPixels(xMap, yMap, p2());
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double length = std::hypot(dx, dy);
    // Anchors on one pixel give the head no direction: draw none.
    if (!(length > 0) || !std::isfinite(length))
        return;
    // Rounding could push the ratio just past 1, where acos yields NaN.
    double theta = std::acos(std::max(-1.0, std::min(1.0, dx / length)));
    // Screen y grows downwards, so this turns theta into the counterclockwise angle as seen on
    // screen.
    if (dy >= 0)
        theta = 2 * M_PI - theta;
    painter->save();
    painter->setBrush(QBrush(pen().color(), Qt::SolidPattern));
    painter->setPen(pen());
    auto head = [&](int style, const QPointF &tip, double first, double second) {
        if (style == TriangleHead) {
            QPolygonF triangle;
            triangle << tip << tip + headOffset(first) << tip + headOffset(second);
            QwtPainter::drawPolygon(painter, triangle);
        } else if (style == CircleHead) {
            // A circle is centred on the anchor and ignores both angles.
            QwtPainter::drawEllipse(painter, QRectF(tip.x() - 8, tip.y() - 8, 16, 16));
        }
    };
    head(m_startHead, a, theta + M_PI / 3, theta + 2 * M_PI / 3);
    // For a line pointing right, the corners lie at about (-13.9, 8) and (-13.9, -8) from the tip:
    // an equilateral triangle behind it.
    head(m_endHead, b, theta - M_PI / 3, theta - 2 * M_PI / 3);
    painter->restore();
}

} // namespace drawingobjects

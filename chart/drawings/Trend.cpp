/*
 * Passes the segment between two anchors to the base class for both painting and hit testing.
 * Nothing is cached: each call reads the current anchors.
 */
#include "chart/drawings/Trend.h"

#include "chart/drawings/DrawingType.h"

namespace drawingobjects {

Trend::Trend()
{
    initSamples();
    setDrawingOptions(ExtendRight);
}

int Trend::drawingType() const
{
    return TrendType;
}

QString Trend::key() const
{
    return QStringLiteral("trend");
}

QPainterPath Trend::shape() const
{
    return QPainterPath();
}

bool Trend::hitTest(const QPointF &point) const
{
    // Goes by the same options as drawLinesByOptions() in drawCurve(), so a change to one call
    // needs the matching change in the other.
    return hitTestByOptions(point, QLineF(p1(), p2()));
}

void Trend::dataChanged()
{
    // The handles are the two anchors; nothing else to compute.
}

void Trend::drawCurve(QPainter *painter, int, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                      const QRectF &canvasRect, int, int) const
{
    drawLinesByOptions(painter, xMap, yMap, canvasRect, {QLineF(p1(), p2())});
    if (isSelected())
        drawSelection(painter, xMap, yMap, canvasRect, {p1(), p2()});
}

} // namespace drawingobjects

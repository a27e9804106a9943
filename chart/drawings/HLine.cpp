/*
 * Reduces the single anchor to its price and draws, labels and hit-tests a line there across the
 * canvas.
 */
#include "chart/drawings/HLine.h"

#include "chart/drawings/DrawingType.h"

#include <QPainter>
#include <qwt_plot.h>
#include <qwt_scale_map.h>

#include <cmath>

namespace drawingobjects {

HLine::HLine()
{
    initSamples();
}

int HLine::drawingType() const
{
    return HLineType;
}

QString HLine::key() const
{
    return QStringLiteral("hline");
}

QPainterPath HLine::shape() const
{
    return QPainterPath();
}

int HLine::anchorCount() const
{
    return 1;
}

void HLine::dataChanged()
{
    // Only the price matters; x runs from 0 to 1 just to give the line a direction.
    m_line = QLineF(0, p1().y(), 1, p1().y());
}

bool HLine::hitTest(const QPointF &point) const
{
    const QwtPlot *p = plot();
    if (!p)
        return false;
    // Compared in pixels, so the reach of the mouse is the same at every zoom. The x of the point
    // is ignored, as the line spans the pane.
    const QwtScaleMap yMap = p->canvasMap(yAxis());
    // The slack absorbs the rounding of a mouse pixel through plot coordinates.
    return std::abs(yMap.transform(point.y()) - yMap.transform(m_line.y1())) <= lineTolerance() + 1e-6;
}

void HLine::drawCurve(QPainter *painter, int, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                      const QRectF &canvasRect, int, int) const
{
    drawLineExtended(painter, xMap, yMap, canvasRect, m_line);
    const double y = yMap.transform(m_line.y1());
    // A price without a finite pixel position has no place for the square or the label.
    if (!std::isfinite(y))
        return;
    if (isSelected())
        drawSelectionSquare(painter, QRectF(canvasRect.center().x(), y - 4, 8, 8));
    drawTextAt(painter, axisLabel(yAxis(), m_line.y1()), QPointF(canvasRect.left() + 12, y));
}

} // namespace drawingobjects

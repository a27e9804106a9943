#include "chart/drawings/VLine.h"

#include "chart/drawings/DrawingType.h"

#include <QPainter>
#include <qwt_plot.h>
#include <qwt_scale_map.h>

#include <cmath>

namespace drawingobjects {

VLine::VLine()
{
    initSamples();
}

int VLine::drawingType() const
{
    return VLineType;
}

QString VLine::key() const
{
    return QStringLiteral("vline");
}

QPainterPath VLine::shape() const
{
    return QPainterPath();
}

int VLine::anchorCount() const
{
    return 1;
}

void VLine::dataChanged()
{
    m_line = QLineF(p1().x(), 0, p1().x(), 1);
}

bool VLine::hitTest(const QPointF &point) const
{
    const QwtPlot *p = plot();
    if (!p)
        return false;
    const QwtScaleMap xMap = p->canvasMap(xAxis());
    // The slack absorbs the rounding of a mouse pixel through plot coordinates.
    return std::abs(xMap.transform(point.x()) - xMap.transform(m_line.x1())) <= lineTolerance() + 1e-6;
}

void VLine::drawCurve(QPainter *painter, int, const QwtScaleMap &xMap, const QwtScaleMap &,
                      const QRectF &canvasRect, int, int) const
{
    // Drawn from the canvas edges, not through two prices: prices 0 and 1 have no place on a
    // logarithmic axis.
    drawVerticalLines(painter, xMap, canvasRect, {m_line.x1()});
    const double x = xMap.transform(m_line.x1());
    if (!std::isfinite(x))
        return;
    if (isSelected())
        drawSelectionSquare(painter, QRectF(x - 4, canvasRect.center().y(), 8, 8));
    const QwtText label = axisLabel(xAxis(), m_line.x1());
    const QSizeF size = label.textSize(painter->font());
    drawTextAt(painter, label, QPointF(x - size.width() - 6, canvasRect.bottom() - size.height()));
}

} // namespace drawingobjects

/*
 * Works out the x positions of the time zones from the two anchors and draws a vertical line at
 * each, with a dashed one at the first anchor. dataChanged stores the positions in plot
 * coordinates and drawCurve maps them to the canvas.
 */
#include "chart/drawings/FibTime.h"

#include "chart/drawings/DrawingType.h"

#include <QPainter>

namespace drawingobjects {

FibTime::FibTime()
    : m_zoneNumbers({1, 2, 3, 5, 8, 21, 34})
{
    initSamples();
}

int FibTime::drawingType() const
{
    return FibTimeType;
}

QString FibTime::key() const
{
    return QStringLiteral("fib_time");
}

QPainterPath FibTime::shape() const
{
    return m_path;
}

bool FibTime::hitTest(const QPointF &point) const
{
    // The zone lines themselves do not take hits, only the segment between the anchors.
    return hitTestSegment(point, QLineF(p1(), p2()));
}

void FibTime::dataChanged()
{
    const QPointF a = p1(), b = p2();
    m_zonePositions.clear();
    // Anchors at x 10 and 14 give 14, 18, 22, 30, 42, 94 and 146. With the second anchor on the
    // left, the zones run leftwards.
    for (double n : qAsConst(m_zoneNumbers))
        m_zonePositions.append(a.x() < b.x() ? n * (b.x() - a.x()) + a.x() : a.x() - n * (a.x() - b.x()));
    m_zoneLines.clear();
    for (double x : qAsConst(m_zonePositions))
        m_zoneLines.append(QLineF(x, 0, x, 1));
    m_guideLine = QLineF(a, b);
    m_startLine = QLineF(a.x(), 0, a.x(), 1);
}

void FibTime::drawCurve(QPainter *painter, int, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                        const QRectF &canvasRect, int, int) const
{
    drawSelectedLine(painter, xMap, yMap, canvasRect, m_guideLine);
    // The vertical lines span the canvas from edge to edge rather than running through two
    // prices: prices 0 and 1 have no place on a logarithmic axis.
    const QPen pen = painter->pen();
    QPen dashed = pen;
    dashed.setStyle(Qt::DashLine);
    painter->setPen(dashed);
    drawVerticalLines(painter, xMap, canvasRect, {m_startLine.x1()});
    // Puts the original pen back, so only the line at the first anchor is dashed.
    painter->setPen(pen);
    drawVerticalLines(painter, xMap, canvasRect, m_zonePositions);
    if (isSelected())
        drawSelection(painter, xMap, yMap, canvasRect, {p1(), p2()});
}

} // namespace drawingobjects

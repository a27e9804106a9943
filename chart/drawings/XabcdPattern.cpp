/*
 * Paints two filled triangles that meet at the middle point, then thin lines, ratio labels and
 * point names on top. Drawing and hit testing both work on the base class's pixel points rather
 * than on plot coordinates.
 */
#include "chart/drawings/XabcdPattern.h"

#include "chart/drawings/DrawingType.h"

#include <QPainter>
#include <qwt_painter.h>

namespace drawingobjects {

XabcdPattern::XabcdPattern()
{
    setDrawingAttribute(Fillable);
}

int XabcdPattern::drawingType() const
{
    return XabcdPatternType;
}

QString XabcdPattern::key() const
{
    return QStringLiteral("xabcd_pattern");
}

int XabcdPattern::anchorCount() const
{
    return 5;
}

QStringList XabcdPattern::pointNames() const
{
    return {QStringLiteral("X"), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")};
}

QStringList XabcdPattern::ratios() const
{
    // One entry for each thin line in drawCurve(), in the same order; the labels are matched by
    // index.
    return {ratioText(2, 0, 1, 3), ratioText(4, 0, 1, 3), ratioText(3, 1, 2, 3), ratioText(4, 2, 3, 3)};
}

bool XabcdPattern::hitTest(const QPointF &point) const
{
    const QRectF square = hitSquare(point);
    // Without five pixel points there is nothing to test against, so the pattern cannot be hit.
    if (square.isEmpty() || m_pixelPolygon.size() < 5)
        return false;
    QPainterPath path;
    // Each triangle is closed on its own, so the square hits the inside of either one but not the
    // gap between X, B and D.
    path.addPolygon(QPolygonF({pixel(0), pixel(1), pixel(2)}));
    path.closeSubpath();
    path.addPolygon(QPolygonF({pixel(2), pixel(3), pixel(4)}));
    path.closeSubpath();
    return path.intersects(square);
}

void XabcdPattern::drawCurve(QPainter *painter, int, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                             const QRectF &canvasRect, int, int) const
{
    if (!mapPattern(xMap, yMap, canvasRect))
        return;
    painter->save();
    painter->setBrush(brush());
    // One polygon covers both triangles: it runs X-A-B-X, back to B, then B-C-D-B, and closes to
    // X. The retraced X-B edge encloses no area.
    QwtPainter::drawPolygon(painter, QPolygonF({pixel(0), pixel(1), pixel(2), pixel(0), pixel(2), pixel(3),
                                                pixel(4), pixel(2)}));
    // Restoring here keeps the fill brush from reaching the lines and labels that follow.
    painter->restore();
    drawThinLines(painter, {{0, 2}, {0, 4}, {1, 3}, {2, 4}});
    const QStringList texts = ratios();
    const QVector<QPair<int, int>> at = {{0, 2}, {0, 4}, {1, 3}, {2, 4}};
    for (int i = 0; i < at.size(); ++i)
        drawLabel(painter, texts.at(i), middle(at[i].first, at[i].second), TopLeft, 2, Qt::BevelJoin);
    const QStringList names = pointNames();
    for (int i = 0; i < names.size(); ++i)
        drawLabel(painter, names.at(i), pixel(i), TopLeft, 2, Qt::BevelJoin);
    if (isSelected())
        drawSelection(painter, xMap, yMap, canvasRect, handlePoints());
}

} // namespace drawingobjects

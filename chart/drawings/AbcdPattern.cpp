/*
 * Draws a four-anchor pattern: three legs, two diagonals with a ratio on each, and the anchor
 * names. drawCurve() maps the anchors to pixels first, and the legs and labels are placed from
 * that result.
 */
#include "chart/drawings/AbcdPattern.h"

#include "chart/drawings/DrawingType.h"

#include <QPainter>
#include <qwt_painter.h>

namespace drawingobjects {

AbcdPattern::AbcdPattern() = default;

int AbcdPattern::drawingType() const
{
    return AbcdPatternType;
}

QString AbcdPattern::key() const
{
    return QStringLiteral("abcd_pattern");
}

int AbcdPattern::anchorCount() const
{
    return 4;
}

QStringList AbcdPattern::pointNames() const
{
    return {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")};
}

QStringList AbcdPattern::ratios() const
{
    // A-C first, then B-D: drawCurve() relies on this order when it puts the texts at the middles
    // of 0-2 and 1-3.
    return {ratioText(2, 0, 1, 3), ratioText(3, 1, 2, 3)};
}

void AbcdPattern::drawCurve(QPainter *painter, int, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                            const QRectF &canvasRect, int, int) const
{
    // When the mapping fails nothing is drawn, selection marks included.
    if (!mapPattern(xMap, yMap, canvasRect))
        return;
    QwtPainter::drawPolyline(painter, m_pixelPolygon.mid(0, 4));
    drawThinLines(painter, {{0, 2}, {1, 3}});
    const QStringList texts = ratios();
    drawLabel(painter, texts.at(0), middle(0, 2), TopLeft, 2, Qt::BevelJoin);
    drawLabel(painter, texts.at(1), middle(1, 3), TopLeft, 2, Qt::BevelJoin);
    const QStringList names = pointNames();
    for (int i = 0; i < names.size(); ++i)
        drawLabel(painter, names.at(i), pixel(i), TopLeft, 2, Qt::BevelJoin);
    if (isSelected())
        drawSelection(painter, xMap, yMap, canvasRect, handlePoints());
}

} // namespace drawingobjects

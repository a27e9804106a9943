/*
 * Draws a seven-point pattern as a polyline with a dashed line through two of its points and three
 * fixed labels. The work is done in pixels, after mapPattern has succeeded; if it fails, nothing
 * is drawn, not even the handles.
 */
#include "chart/drawings/HeadAndShouldersPattern.h"

#include "chart/drawings/DrawingType.h"

#include <QPainter>
#include <qwt_painter.h>

namespace drawingobjects {

HeadAndShouldersPattern::HeadAndShouldersPattern()
{
    setLabelFont(QFont());
}

int HeadAndShouldersPattern::drawingType() const
{
    return HeadAndShouldersPatternType;
}

QString HeadAndShouldersPattern::key() const
{
    return QStringLiteral("head_and_shoulders_pattern");
}

int HeadAndShouldersPattern::anchorCount() const
{
    return 7;
}

QStringList HeadAndShouldersPattern::labels() const
{
    return {QStringLiteral("Left Shoulder"), QStringLiteral("Head"), QStringLiteral("Right Shoulder")};
}

void HeadAndShouldersPattern::drawCurve(QPainter *painter, int, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                                        const QRectF &canvasRect, int, int) const
{
    if (!mapPattern(xMap, yMap, canvasRect))
        return;
    QwtPainter::drawPolyline(painter, m_pixelPolygon.mid(0, 7));
    painter->save();
    QPen dashed = pen();
    dashed.setStyle(Qt::DashLine);
    painter->setPen(dashed);
    // Runs from point 2 through point 4 to three times their distance: (10, 50) and (30, 54) give
    // an end at (70, 62).
    QwtPainter::drawLine(painter, pixel(2), pixel(2) + 3 * (pixel(4) - pixel(2)));
    painter->restore();
    const QStringList texts = labels();
    // Counted from 0, points 1, 3 and 5 carry the labels, in the order labels() returns them.
    drawLabel(painter, texts.at(0), pixel(1), TopRight, 2, Qt::BevelJoin);
    drawLabel(painter, texts.at(1), pixel(3), TopRight, 2, Qt::BevelJoin);
    drawLabel(painter, texts.at(2), pixel(5), TopRight, 2, Qt::BevelJoin);
    if (isSelected())
        drawSelection(painter, xMap, yMap, canvasRect, handlePoints());
}

} // namespace drawingobjects

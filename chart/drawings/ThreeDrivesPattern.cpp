/*
 * Paints a seven-point polyline with two thin connecting lines and a ratio label at each. The base
 * class supplies the pixel polygon and label positions, which drawCurve() uses only after
 * mapPattern() has succeeded.
 */
#include "chart/drawings/ThreeDrivesPattern.h"

#include "chart/drawings/DrawingType.h"

#include <QPainter>
#include <qwt_painter.h>

namespace drawingobjects {

ThreeDrivesPattern::ThreeDrivesPattern() = default;

int ThreeDrivesPattern::drawingType() const
{
    return ThreeDrivesPatternType;
}

QString ThreeDrivesPattern::key() const
{
    return QStringLiteral("three_drives_pattern");
}

int ThreeDrivesPattern::anchorCount() const
{
    return 7;
}

QStringList ThreeDrivesPattern::ratios() const
{
    return {ratioText(3, 1, 2, 2), ratioText(5, 3, 4, 2)};
}

void ThreeDrivesPattern::drawCurve(QPainter *painter, int, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                                   const QRectF &canvasRect, int, int) const
{
    // On failure nothing is painted, not even the selection handles.
    if (!mapPattern(xMap, yMap, canvasRect))
        return;
    // mid() takes at most seven points, so a shorter polygon is drawn without reading past its
    // end.
    QwtPainter::drawPolyline(painter, m_pixelPolygon.mid(0, 7));
    drawThinLines(painter, {{1, 3}, {3, 5}});
    const QStringList texts = ratios();
    // The order of ratios() must match the lines: the first text belongs to 1-3, the second to
    // 3-5.
    drawLabel(painter, texts.at(0), middle(1, 3), TopLeft, 2, Qt::BevelJoin);
    drawLabel(painter, texts.at(1), middle(3, 5), TopLeft, 2, Qt::BevelJoin);
    if (isSelected())
        drawSelection(painter, xMap, yMap, canvasRect, handlePoints());
}

} // namespace drawingobjects

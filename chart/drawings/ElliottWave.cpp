/*
 * Keeps the degree of a wave and its labels in step, draws the mapped polyline with its labels,
 * and saves the degree. The subclass supplies the texts through labelsOfDegree.
 */
#include "chart/drawings/ElliottWave.h"

#include <QPainter>
#include <qwt_painter.h>

#include <algorithm>

namespace drawingobjects {

ElliottWave::ElliottWave() = default;

void ElliottWave::setWaveSize(int degree)
{
    if (degree == m_waveSize)
        return;
    m_waveSize = degree;
    m_waveLabels = labelsOfDegree(degree);
    itemChanged();
}

void ElliottWave::drawCurve(QPainter *painter, int, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                            const QRectF &canvasRect, int, int) const
{
    if (!mapPattern(xMap, yMap, canvasRect))
        return;
    painter->save();
    painter->setBrush(Qt::NoBrush);
    QwtPainter::drawPolyline(painter, m_pixelPolygon);
    painter->restore();
    // The start of the wave has no label.
    const int n = std::min(m_waveLabels.size() + 1, int(m_pixelPolygon.size()));
    // Six points with five labels give n = 6, so i runs from 1 to 5. Without a degree the list is
    // empty, n is at most 1 and no label is drawn.
    for (int i = 1; i < n; ++i)
        drawLabel(painter, m_waveLabels.at(i - 1), pixel(i), TopRight, 0, Qt::MiterJoin);
    if (isSelected())
        drawSelection(painter, xMap, yMap, canvasRect, handlePoints());
}

QVariantMap ElliottWave::toVariantMap(int version) const
{
    QVariantMap map = LabelledPolyline::toVariantMap(version);
    map.insert(QStringLiteral("object"), QVariantMap{{QStringLiteral("waveSize"), m_waveSize}});
    return map;
}

void ElliottWave::fromVariantMap(const QVariantMap &map)
{
    LabelledPolyline::fromVariantMap(map);
    const QVariantMap object = map.value(QStringLiteral("object")).toMap();
    // A record without a degree reads as -1, which leaves the present degree and labels alone.
    const int degree = object.value(QStringLiteral("waveSize"), -1).toInt();
    if (degree >= 0)
        setWaveSize(degree);
}

} // namespace drawingobjects

/*
 * Turns two anchors and a list of levels into horizontal level lines and a guide line between the
 * anchors. dataChanged works these out in plot coordinates and drawCurve only paints the stored
 * result, so a change to the anchors, the levels or the direction must be followed by dataChanged.
 * Levels and direction are saved with the drawing.
 */
#include "chart/drawings/Fib.h"

#include "chart/drawings/DrawingType.h"

#include <QPainter>

namespace drawingobjects {

QVector<StyledLevel> Fib::defaultLevels()
{
    return styledLevels({0.0, 0.236, 0.382, 0.5, 0.618, 0.786, 1.0});
}

Fib::Fib()
    : m_levels(defaultLevels())
{
    initSamples();
    setDrawingOptions(ExtendRight);
    // During construction this reaches Fib's own dataChanged, even when the object is a derived
    // drawing.
    dataChanged();
}

int Fib::drawingType() const
{
    return FibType;
}

QString Fib::key() const
{
    return QStringLiteral("fib");
}

QPainterPath Fib::shape() const
{
    return QPainterPath();
}

bool Fib::hitTest(const QPointF &point) const
{
    return hitTestAnchors(point);
}

int Fib::handleCount() const
{
    return HandleCount;
}

void Fib::setLevels(const QVector<StyledLevel> &levels)
{
    m_levels = levels;
    dataChanged();
    itemChanged();
}

void Fib::dataChanged()
{
    const QPointF a = p1(), b = p2();
    // isNull is true only for a point at exactly (0, 0); the lines worked out earlier then stay as
    // they are.
    if (b.isNull() || a.isNull())
        return;
    updateRectangleHandles();
    m_levelLines.clear();
    m_levelLines.reserve(m_levels.size());
    const double xStart = a.x();
    // Anchors on the same x still give lines one unit long, so that each has a direction.
    const double xEnd = b.x() == a.x() ? b.x() + 1 : b.x();
    // For a move from 100 to 200, level 0.236 lies at 200 - 0.236 * 100 = 176.4; reversed, it lies
    // at 100 + 0.236 * 100 = 123.6.
    const double base = m_reverse ? a.y() : b.y();
    const double other = m_reverse ? b.y() : a.y();
    for (const StyledLevel &level : qAsConst(m_levels)) {
        m_levelLines.append(styledLevelLine(level, base - level.value * (base - other), xStart, xEnd));
    }
    m_guideLine = QLineF(a, b);
}

void Fib::drawCurve(QPainter *painter, int, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                    const QRectF &canvasRect, int, int) const
{
    drawSelectedLine(painter, xMap, yMap, canvasRect, m_guideLine);
    drawLevelLines(painter, xMap, yMap, canvasRect, m_levelLines, p1().x() > p2().x());
    if (isSelected())
        drawSelection(painter, xMap, yMap, canvasRect);
}

QVariantMap Fib::toVariantMap(int version) const
{
    QVariantMap map = AbstractDrawing::toVariantMap(version);
    map.insert(QStringLiteral("object"), QVariantMap{{QStringLiteral("reverse"), m_reverse}});
    map.insert(QStringLiteral("parameters"), styledLevelsRecord(m_levels));
    return map;
}

void Fib::fromVariantMap(const QVariantMap &map)
{
    AbstractDrawing::fromVariantMap(map);
    const QVariantMap object = map.value(QStringLiteral("object")).toMap();
    if (object.contains(QStringLiteral("reverse"))) {
        const bool reverse = object.value(QStringLiteral("reverse")).toBool();
        if (reverse != m_reverse) {
            m_reverse = reverse;
            dataChanged();
        }
    }
    // Read into a local list first, so a record that cannot be read leaves the present levels in
    // place.
    QVector<StyledLevel> levels;
    if (map.contains(QStringLiteral("parameters"))
        && styledLevelsFromRecord(map.value(QStringLiteral("parameters")).toByteArray(), &levels)) {
        m_levels = levels;
        dataChanged();
    }
}

} // namespace drawingobjects

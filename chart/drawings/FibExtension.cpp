/*
 * Projects the move between the first two anchors from the third and keeps one line for each
 * level. dataChanged derives the level lines and the two guide lines from the anchors and levels,
 * and drawCurve paints what it stored. setLevels and fromVariantMap therefore call dataChanged
 * after replacing the levels.
 */
#include "chart/drawings/FibExtension.h"

#include "chart/drawings/DrawingType.h"

#include <QPainter>

namespace drawingobjects {

QVector<StyledLevel> FibExtension::defaultLevels()
{
    return styledLevels({0.0, 0.382, 0.5, 0.618, 1.0, 1.382, 1.5, 1.618});
}

FibExtension::FibExtension()
    : m_levels(defaultLevels())
{
    initSamples();
    setDrawingOptions(ExtendRight);
    dataChanged();
}

int FibExtension::drawingType() const
{
    return FibExtensionType;
}

QString FibExtension::key() const
{
    return QStringLiteral("fib_extension");
}

QPainterPath FibExtension::shape() const
{
    return m_path;
}

int FibExtension::anchorCount() const
{
    return 3;
}

bool FibExtension::hitTest(const QPointF &point) const
{
    return hitTestAnchors(point) || hitTestSegment(point, QLineF(p2(), p3()));
}

void FibExtension::setLevels(const QVector<StyledLevel> &levels)
{
    m_levels = levels;
    dataChanged();
    itemChanged();
}

void FibExtension::dataChanged()
{
    const QPointF a = p1(), b = p2(), c = p3();
    m_guideLines = {QLineF(a, b), QLineF(b, c)};
    // Keeps the sign of the move, so the lines run left when the second anchor is left of the
    // first. A move with no width counts as one unit wide.
    const double dx = b.x() - a.x() == 0 ? 1 : b.x() - a.x();
    m_levelLines.clear();
    m_levelLines.reserve(m_levels.size());
    for (const StyledLevel &level : qAsConst(m_levels)) {
        // With anchor prices 100, 150 and 120, level 0 lies at 120 and level 0.618 at 120 + 0.618
        // * 50 = 150.9.
        m_levelLines.append(styledLevelLine(level, c.y() + level.value * (b.y() - a.y()), c.x(), c.x() + dx));
    }
}

void FibExtension::drawCurve(QPainter *painter, int, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                             const QRectF &canvasRect, int, int) const
{
    drawLevelLines(painter, xMap, yMap, canvasRect, m_levelLines, p1().x() > p2().x());
    drawSelectedLines(painter, xMap, yMap, canvasRect, m_guideLines);
    if (isSelected())
        drawSelection(painter, xMap, yMap, canvasRect, {p1(), p2(), p3()});
}

QVariantMap FibExtension::toVariantMap(int version) const
{
    QVariantMap map = AbstractDrawing::toVariantMap(version);
    map.insert(QStringLiteral("parameters"), styledLevelsRecord(m_levels));
    return map;
}

void FibExtension::fromVariantMap(const QVariantMap &map)
{
    AbstractDrawing::fromVariantMap(map);
    QVector<StyledLevel> levels;
    // The levels are replaced only when the record has them and they can be read; otherwise the
    // present ones stay.
    if (map.contains(QStringLiteral("parameters"))
        && styledLevelsFromRecord(map.value(QStringLiteral("parameters")).toByteArray(), &levels)) {
        m_levels = levels;
        dataChanged();
    }
}

} // namespace drawingobjects

/*
 * Declares a three-anchor drawing that holds its levels as settings and its lines as results. The
 * lines are only as fresh as the last dataChanged, which has to run after each change to an anchor
 * or level.
 */
#pragma once

#include "chart/drawings/AbstractDrawing.h"
#include "chart/drawings/StyledLevel.h"

namespace drawingobjects {

// Fibonacci extension: the move from the first to the second anchor projected from the third, a
// line at each enabled level.
class FibExtension : public AbstractDrawing
{
public:
    FibExtension();

    int drawingType() const override;
    QString key() const override;
    QPainterPath shape() const override;
    bool hitTest(const QPointF &point) const override;
    QVariantMap toVariantMap(int version) const override;
    void fromVariantMap(const QVariantMap &map) override;
    int anchorCount() const override;

    QVector<StyledLevel> levels() const { return m_levels; }
    // Replaces the whole list, rebuilds the lines at once and reports the change through
    // itemChanged.
    void setLevels(const QVector<StyledLevel> &levels);
    QVector<StyledLevelLine> levelLines() const { return m_levelLines; }
    QVector<QLineF> guideLines() const { return m_guideLines; }
    static QVector<StyledLevel> defaultLevels();

protected:
    void dataChanged() override;
    void drawCurve(QPainter *painter, int style, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                   const QRectF &canvasRect, int from, int to) const override;

private:
    QPainterPath m_path;
    // Two legs: first to second anchor, then second to third.
    QVector<QLineF> m_guideLines;
    QVector<StyledLevelLine> m_levelLines;
    // The source of m_levelLines, and the part that toVariantMap adds to the base record.
    QVector<StyledLevel> m_levels;
};

} // namespace drawingobjects

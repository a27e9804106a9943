#pragma once

#include "chart/drawings/AbstractDrawing.h"
#include "chart/drawings/StyledLevel.h"

namespace drawingobjects {

// Fibonacci retracement: two anchors mark a move; a line at each enabled level, measured back
// from the end of the move (from its start when reversed), labelled with percent and price.
class Fib : public AbstractDrawing
{
public:
    Fib();

    int drawingType() const override;
    QString key() const override;
    QPainterPath shape() const override;
    bool hitTest(const QPointF &point) const override;
    QVariantMap toVariantMap(int version) const override;
    void fromVariantMap(const QVariantMap &map) override;
    int handleCount() const override;

    QVector<StyledLevel> levels() const { return m_levels; }
    void setLevels(const QVector<StyledLevel> &levels);
    bool isReverse() const { return m_reverse; }
    QVector<StyledLevelLine> levelLines() const { return m_levelLines; }
    QLineF guideLine() const { return m_guideLine; }
    static QVector<StyledLevel> defaultLevels();

protected:
    void dataChanged() override;
    void drawCurve(QPainter *painter, int style, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                   const QRectF &canvasRect, int from, int to) const override;

private:
    bool m_reverse = false;
    QVector<StyledLevel> m_levels;
    QVector<StyledLevelLine> m_levelLines;
    QLineF m_guideLine;
};

} // namespace drawingobjects

#pragma once

#include "chart/drawings/AbstractDrawing.h"

namespace drawingobjects {

// Regression channel on the price pane: a least-squares line through the closes of the bars
// between the anchors (the right anchor's bar excluded) and two channel lines by the formula:
// 0 none, 1 through the extremes, 2 extremes made symmetric, 3 two standard deviations.
class Regression : public AbstractDrawing
{
public:
    Regression();

    int drawingType() const override;
    QString key() const override;
    QPainterPath shape() const override;
    bool hitTest(const QPointF &point) const override;
    using AbstractDrawing::moveHandle;
    void moveHandle(int handle, double x, double y) override;
    QVariantMap toVariantMap(int version) const override;
    void fromVariantMap(const QVariantMap &map) override;

    int formula() const { return m_formula; }
    QLineF regressionLine() const { return m_regressionLine; }
    QLineF upperLine() const { return m_upperLine; }
    QLineF lowerLine() const { return m_lowerLine; }

protected:
    void dataChanged() override;
    void drawCurve(QPainter *painter, int style, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                   const QRectF &canvasRect, int from, int to) const override;

private:
    void compute();

    QVector<QLineF> m_lines;
    QLineF m_regressionLine;
    QLineF m_upperLine;
    QLineF m_lowerLine;
    int m_formula = 2;
};

} // namespace drawingobjects

#pragma once

#include "chart/drawings/AbstractDrawing.h"

namespace drawingobjects {

// Quadrant lines on the price pane: the lowest low, the highest high and the quarters between of
// the bars from one anchor to the other, both anchors' bars included; the anchors sit on the
// middle line.
class QuadrantLines : public AbstractDrawing
{
public:
    QuadrantLines();

    int drawingType() const override;
    QString key() const override;
    QPainterPath shape() const override;
    bool hitTest(const QPointF &point) const override;
    using AbstractDrawing::moveHandle;
    void moveHandle(int handle, double x, double y) override;

    // Lowest low, first quarter, middle, third quarter, highest high.
    QVector<QLineF> lines() const { return m_lines; }

protected:
    void dataChanged() override;
    void drawCurve(QPainter *painter, int style, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                   const QRectF &canvasRect, int from, int to) const override;

private:
    QVector<QLineF> m_lines;
};

} // namespace drawingobjects

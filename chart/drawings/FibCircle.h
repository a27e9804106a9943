#pragma once

#include "chart/drawings/AbstractDrawing.h"

namespace drawingobjects {

// Fibonacci circles: circles round the second anchor at fixed fractions of its on-screen
// distance to the first; round on the screen at every zoom.
class FibCircle : public AbstractDrawing
{
public:
    FibCircle();

    int drawingType() const override;
    QString key() const override;
    QPainterPath shape() const override;
    bool hitTest(const QPointF &point) const override;

    QVector<double> ratios() const { return m_ratios; }
    QLineF guideLine() const { return m_guideLine; }

protected:
    void dataChanged() override;
    void drawCurve(QPainter *painter, int style, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                   const QRectF &canvasRect, int from, int to) const override;

private:
    QLineF m_guideLine;
    QVector<double> m_ratios;
};

} // namespace drawingobjects

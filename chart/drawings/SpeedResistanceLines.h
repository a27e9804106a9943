#pragma once

#include "chart/drawings/AbstractDrawing.h"

namespace drawingobjects {

// Speed-resistance lines: three lines fan out from the first anchor to the second anchor's bar,
// at its price and at two thirds and one third of the way to it.
class SpeedResistanceLines : public AbstractDrawing
{
public:
    SpeedResistanceLines();

    int drawingType() const override;
    QString key() const override;
    QPainterPath shape() const override;
    bool hitTest(const QPointF &point) const override;

    QVector<double> speedPrices() const { return m_prices; }
    QVector<QLineF> lines() const { return m_lines; }

protected:
    void dataChanged() override;
    void drawCurve(QPainter *painter, int style, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                   const QRectF &canvasRect, int from, int to) const override;

private:
    QVector<double> m_prices;
    QVector<QLineF> m_lines;
};

} // namespace drawingobjects

#pragma once

#include "chart/drawings/AbstractDrawing.h"

namespace drawingobjects {

// A trend line through two anchors, extended right by default (ray), left, both ways or not.
class Trend : public AbstractDrawing
{
public:
    Trend();

    int drawingType() const override;
    QString key() const override;
    QPainterPath shape() const override;
    bool hitTest(const QPointF &point) const override;

protected:
    void dataChanged() override;
    void drawCurve(QPainter *painter, int style, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                   const QRectF &canvasRect, int from, int to) const override;
};

} // namespace drawingobjects

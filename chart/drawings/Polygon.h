/*
 * Declares the closed variant of Polyline: it inherits point storage, bar times and handle
 * dragging, and replaces only identity, hit test and painting.
 */
#pragma once

#include "chart/drawings/Polyline.h"

namespace drawingobjects {

// A closed, filled polyline.
class Polygon : public Polyline
{
public:
    Polygon();

    int drawingType() const override;
    QString key() const override;
    bool hitTest(const QPointF &point) const override;

protected:
    void drawCurve(QPainter *painter, int style, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                   const QRectF &canvasRect, int from, int to) const override;
};

} // namespace drawingobjects

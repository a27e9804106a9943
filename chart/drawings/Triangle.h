/*
 * Declares a three-anchor drawing whose outline is cached as a path, so that painting, hit testing
 * and path() all see the same shape.
 */
#pragma once

#include "chart/drawings/AbstractDrawing.h"

namespace drawingobjects {

// A filled triangle through its three anchors.
class Triangle : public AbstractDrawing
{
public:
    Triangle();

    int drawingType() const override;
    QString key() const override;
    QPainterPath shape() const override;
    bool hitTest(const QPointF &point) const override;
    int anchorCount() const override;
    QPainterPath path() const { return m_path; }
protected:
    void dataChanged() override;
    void drawCurve(QPainter *painter, int style, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                   const QRectF &canvasRect, int from, int to) const override;

private:
    // Written only by dataChanged(), so it is empty until that has run and follows the anchors
    // only through it.
    QPainterPath m_path;
};

} // namespace drawingobjects

/*
 * Declares a two-anchor line whose ends each hold a head style, read when the arrow is painted.
 */
#pragma once

#include "chart/drawings/AbstractDrawing.h"

namespace drawingobjects {

// A trend line with a head: a filled triangle at the second anchor.
class Arrow : public AbstractDrawing
{
public:
    // The styles are exposed as plain int by startHead() and endHead(), so the numbers matter to
    // callers.
    enum HeadStyle { NoHead = 0, TriangleHead = 1, CircleHead = 2 };

    Arrow();

    int drawingType() const override;
    QString key() const override;
    QPainterPath shape() const override;
    bool hitTest(const QPointF &point) const override;

    int startHead() const { return m_startHead; }
    int endHead() const { return m_endHead; }

protected:
    void dataChanged() override;
    void drawCurve(QPainter *painter, int style, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                   const QRectF &canvasRect, int from, int to) const override;

private:
    void drawHeads(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap) const;

    // NoHead matches neither branch in drawHeads(), so by default the first anchor stays bare.
    int m_startHead = NoHead;
    int m_endHead = TriangleHead;
};

} // namespace drawingobjects

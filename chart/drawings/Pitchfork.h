#pragma once

#include "chart/drawings/AbstractDrawing.h"

namespace drawingobjects {

// Andrews' pitchfork: a median line from the pivot through the midpoint of the two reaction
// points, and two tines from them parallel to it.
class Pitchfork : public AbstractDrawing
{
public:
    Pitchfork();

    int drawingType() const override;
    QString key() const override;
    QPainterPath shape() const override;
    bool hitTest(const QPointF &point) const override;
    using AbstractDrawing::moveHandle;
    void moveHandle(int handle, double x, double y) override;
    int anchorCount() const override;
    int handleCount() const override;

    // Median, tine from the second anchor, tine from the third.
    QVector<QLineF> lines() const { return m_lines; }

protected:
    void dataChanged() override;
    void drawCurve(QPainter *painter, int style, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                   const QRectF &canvasRect, int from, int to) const override;

private:
    QVector<QLineF> m_lines;
    QLineF m_guideLine;
};

} // namespace drawingobjects

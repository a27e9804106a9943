#pragma once

#include "chart/drawings/AbstractDrawing.h"

namespace drawingobjects {

// A filled arc: a quadratic curve from the first to the second anchor bent by the third; its handle 3
// is the curve's middle, and dragging it makes the curve pass there.
class Arc : public AbstractDrawing
{
public:
    Arc();

    int drawingType() const override;
    QString key() const override;
    QPainterPath shape() const override;
    bool hitTest(const QPointF &point) const override;
    using AbstractDrawing::moveHandle;
    void moveHandle(int handle, double x, double y) override;
    int anchorCount() const override;
    int handleCount() const override;
    QPainterPath path() const { return m_path; }
protected:
    void dataChanged() override;
    void drawCurve(QPainter *painter, int style, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                   const QRectF &canvasRect, int from, int to) const override;

private:
    QPainterPath m_path;
};

} // namespace drawingobjects

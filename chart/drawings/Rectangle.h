#pragma once

#include "chart/drawings/AbstractDrawing.h"

namespace drawingobjects {

// A filled four-cornered figure: the first and second anchors are opposite corners, the third the
// corner between them; drawn from two points it is axis-parallel and stays so.
class Rectangle : public AbstractDrawing
{
public:
    Rectangle();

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

#pragma once

#include "chart/drawings/AbstractDrawing.h"

namespace drawingobjects {

// A horizontal line across the whole pane at the anchor's price, labelled with the price.
class HLine : public AbstractDrawing
{
public:
    HLine();

    int drawingType() const override;
    QString key() const override;
    QPainterPath shape() const override;
    bool hitTest(const QPointF &point) const override;
    int anchorCount() const override;

    QLineF line() const { return m_line; }

protected:
    void dataChanged() override;
    void drawCurve(QPainter *painter, int style, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                   const QRectF &canvasRect, int from, int to) const override;

private:
    QLineF m_line;
};

} // namespace drawingobjects

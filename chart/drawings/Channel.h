#pragma once

#include "chart/drawings/AbstractDrawing.h"

namespace drawingobjects {

// An equidistant channel: the line between the first two anchors and its parallel through the third,
// extended like a trend line.
class Channel : public AbstractDrawing
{
public:
    Channel();

    int drawingType() const override;
    QString key() const override;
    QPainterPath shape() const override;
    bool hitTest(const QPointF &point) const override;
    using AbstractDrawing::moveHandle;
    void moveHandle(int handle, double x, double y) override;
    int anchorCount() const override;
    int handleCount() const override;
    QVector<QLineF> lines() const { return m_lines; }
protected:
    void dataChanged() override;
    void drawCurve(QPainter *painter, int style, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                   const QRectF &canvasRect, int from, int to) const override;

private:
    QVector<QLineF> m_lines;
};

} // namespace drawingobjects

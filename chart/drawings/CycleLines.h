#pragma once

#include "chart/drawings/AbstractDrawing.h"

namespace drawingobjects {

// Cycle lines: vertical lines repeated at the distance between the anchors' bars over the visible
// range on the second anchor's side (both sides with ExtendLeft).
class CycleLines : public AbstractDrawing
{
public:
    CycleLines();

    int drawingType() const override;
    QString key() const override;
    QPainterPath shape() const override;
    bool hitTest(const QPointF &point) const override;
    // The bars the cycle lines stand at between two bar positions, or none when they would lie
    // closer than minimumSpacing bars apart.
    QVector<double> positions(double left, double right, double minimumSpacing = 0) const;
protected:
    void dataChanged() override;
    void drawCurve(QPainter *painter, int style, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                   const QRectF &canvasRect, int from, int to) const override;

private:
    QLineF m_line;
    QPainterPath m_path;
};

} // namespace drawingobjects

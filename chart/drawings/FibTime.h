#pragma once

#include "chart/drawings/AbstractDrawing.h"

namespace drawingobjects {

// Fibonacci time zones: vertical lines at the first anchor's bar plus 1, 2, 3, 5, 8, 21 and 34
// times the bars between the anchors.
class FibTime : public AbstractDrawing
{
public:
    FibTime();

    int drawingType() const override;
    QString key() const override;
    QPainterPath shape() const override;
    bool hitTest(const QPointF &point) const override;

    QVector<double> zoneNumbers() const { return m_zoneNumbers; }
    QVector<double> zonePositions() const { return m_zonePositions; }

protected:
    void dataChanged() override;
    void drawCurve(QPainter *painter, int style, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                   const QRectF &canvasRect, int from, int to) const override;

private:
    QPainterPath m_path;
    QVector<double> m_zoneNumbers;
    QVector<double> m_zonePositions;
    QVector<QLineF> m_zoneLines;
    QLineF m_guideLine;
    QLineF m_startLine;
};

} // namespace drawingobjects

#pragma once

#include "chart/drawings/AbstractDrawing.h"

#include <QPolygonF>

namespace drawingobjects {

// A drawing through a list of points instead of three anchors: the points are the curve's own
// samples, each kept with the time of its bar so the figure stays on its bars.
class Polyline : public AbstractDrawing
{
public:
    Polyline();

    int drawingType() const override;
    QString key() const override;
    QPainterPath shape() const override;
    void reindex() override;
    bool hitTest(const QPointF &point) const override;
    void translate(const QPointF &delta) override;
    using AbstractDrawing::moveHandle;
    void moveHandle(int handle, double x, double y) override;
    QVariant points() const override;
    void setPoints(const QVariant &points) override;
    void setPoints(const QVector<QPointF> &points) override;
    int anchorCount() const override;
    int handleCount() const override;

    QVector<QPointF> pointList() const;
    QVector<double> pointTimes() const { return m_pointTimes; }
    QVector<QPointF> handlePoints() const { return m_handlePoints; }
    // The points in pixels as last painted; the hit tests read them.
    QPolygonF pixelPolygon() const { return m_pixelPolygon; }

protected:
    void dataChanged() override;
    void drawCurve(QPainter *painter, int style, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                   const QRectF &canvasRect, int from, int to) const override;

    // Maps the points into the pixel polygon; filtered by FilterPoints unless `unfiltered`.
    void mapPoints(const QwtScaleMap &xMap, const QwtScaleMap &yMap, const QRectF &canvasRect,
                   bool unfiltered) const;
    // The 6 x 6 pixel square round a point given in plot coordinates; empty without a plot.
    QRectF hitSquare(const QPointF &point) const;
    void setSamplesAndTimes(const QVector<QPointF> &points, const QVector<double> &times);

    mutable QPolygonF m_pixelPolygon;

private:
    QVector<double> m_pointTimes;
    QVector<QPointF> m_handlePoints;
};

} // namespace drawingobjects

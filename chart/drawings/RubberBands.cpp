/*
 * Draws previews of a channel and of Fibonacci levels from the pixel points clicked so far. Both
 * functions keep no state, use the painter's current pen and draw nothing until there are two
 * points.
 */
#include "chart/drawings/RubberBands.h"

#include <QLineF>
#include <QPainter>
#include <QPainterPath>
#include <qwt_painter.h>

void drawChannelRubberBand(QPainter *painter, const QVector<QPoint> &points)
{
    if (points.size() < 2)
        return;
    const QLineF base(points.at(0), points.at(1));
    QwtPainter::drawLine(painter, base.p1(), base.p2());
    if (points.size() == 3) {
        const QPointF third = points.at(2);
        // The third point starts a copy of the base line with the same direction and length.
        QwtPainter::drawLine(painter, third, third + (base.p2() - base.p1()));
    }
}

void drawFibonacciRubberBand(QPainter *painter, const QVector<QPoint> &points)
{
    if (points.size() < 2)
        return;
    const QPointF first = points.first(), last = points.last();
    QwtPainter::drawLine(painter, first, last);
    QPainterPath path;
    for (double ratio : {0.0, 0.236, 0.382, 0.5, 0.618, 0.786, 1.0}) {
        // Ratio 0 lies at the last point and 1 at the first. With y = 100 first and 200 last,
        // 0.236 falls at 200 - 23.6 = 176.4.
        const double y = last.y() - ratio * (last.y() - first.y());
        path.moveTo(first.x(), y);
        path.lineTo(last.x(), y);
    }
    QwtPainter::drawPath(painter, path);
}

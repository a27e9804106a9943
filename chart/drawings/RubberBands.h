#pragma once

#include <QPoint>
#include <QVector>

class QPainter;

// The previews the drawing picker paints while the user places a channel or a Fibonacci
// retracement; points are the picked points in canvas pixels, drawn in the painter's pen.

// The base line from the first to the second point and, once a third is placed, its parallel
// through the third point.
void drawChannelRubberBand(QPainter *painter, const QVector<QPoint> &points);
// The line from the first to the last point and the fixed ratios 0 to 1 as horizontal lines.
void drawFibonacciRubberBand(QPainter *painter, const QVector<QPoint> &points);

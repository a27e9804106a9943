#pragma once

#include <QPen>
#include <QString>

class PlotMarker;
class QwtPlot;

// Horizontal and vertical line markers with a boxed label in the line's colour; with an empty
// text the label is the axis label of the price (or of the bar). Movable and selectable.
PlotMarker *createHLineMarker(QwtPlot *plot, double price, const QPen &pen, const QString &text = QString());
PlotMarker *createVLineMarker(QwtPlot *plot, double x, double barTime, const QPen &pen, const QString &text = QString());

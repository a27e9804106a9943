#pragma once

#include <QPointF>

class QwtPlot;

// The chart library's process-wide magnet flag: drawings snap to bar prices while it is on.
bool magnetEnabled();
void setMagnetEnabled(bool enabled);

// A point in plot coordinates pulled onto a whole bar and, on a price pane, onto the bar's open,
// high, low or close when that lies within 16 pixels. Unchanged while the magnet is off.
QPointF snapToCandle(const QPointF &point, const QwtPlot *plot);

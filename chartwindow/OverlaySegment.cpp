/*
 * Turns a trend drawing into a fixed line on the right-hand axis, without drawing options.
 * setSegment() takes each end twice, as a time and as a bar position, both at the same price.
 */
#include "chartwindow/OverlaySegment.h"

#include <QPointF>
#include <QVariantMap>
#include <qwt_plot.h>

OverlaySegment::OverlaySegment()
{
    setDrawingAttribute(Movable | Selectable, false);
    setDrawingOptions(0);
    setYAxis(QwtPlot::yRight);
}

void OverlaySegment::setSegment(double time1, double x1, double price1, double time2, double x2, double price2)
{
    // The anchors keep the times; the handles get the bar positions.
    setPoints(QVariantMap{{QStringLiteral("p1"), QPointF(time1, price1)}, {QStringLiteral("p2"), QPointF(time2, price2)}});
    setHandle(0, QPointF(x1, price1));
    setHandle(1, QPointF(x2, price2));
    itemChanged();
}

/*
 * Leaves it to the base class to turn wheel and key input into a zoom factor, then applies that
 * factor in rescale, which sets new bounds on each enabled axis and replots once at the end.
 */
#include "chart/interaction/PlotMagnifier.h"

#include "chart/AutoReplotGuard.h"

#include <QKeyEvent>
#include <qwt_plot.h>
#include <qwt_scale_div.h>

#include <cmath>

PlotMagnifier::PlotMagnifier(QWidget *canvas)
    : QwtPlotMagnifier(canvas)
{
}

PlotMagnifier::~PlotMagnifier() = default;

bool PlotMagnifier::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent() && event->type() == QEvent::KeyPress) {
        auto *ke = static_cast<QKeyEvent *>(event);
        // The base handler compares keys, so "=" is handed to it as a made-up plus press with the
        // same modifiers.
        if (ke->key() == Qt::Key_Equal) {
            QKeyEvent plus(QEvent::KeyPress, Qt::Key_Plus, ke->modifiers(), QString(), false, 1);
            widgetKeyPressEvent(&plus);
            ke->accept();
        }
    }
    return QwtPlotMagnifier::eventFilter(watched, event);
}

void PlotMagnifier::rescale(double factor)
{
    QwtPlot *p = plot();
    factor = std::abs(factor);
    // A fractional wheel step can make the factor undefined; it zooms nothing.
    if (!p || factor == 1.0 || factor == 0.0 || !std::isfinite(factor))
        return;
    // One replot for all axes, whatever automatic replot is set to.
    AutoReplotGuard quiet(p, false);
    bool changed = false;
    for (int axis = 0; axis < QwtPlot::axisCnt; ++axis) {
        if (!isAxisEnabled(axis))
            continue;
        const QwtScaleDiv div = p->axisScaleDiv(axis);
        const double lower = div.lowerBound(), upper = div.upperBound();
        const bool xAxis = axis == QwtPlot::xBottom || axis == QwtPlot::xTop;
        // The anchor is the value that stays put. With bounds 0 to 100 and factor 0.5, a time axis
        // becomes 50 to 100 and a value axis 25 to 75.
        const double anchor = xAxis ? upper : (lower + upper) / 2;
        p->setAxisScale(axis, anchor + (lower - anchor) * factor, anchor + (upper - anchor) * factor);
        changed = true;
    }
    if (changed)
        p->replot();
}

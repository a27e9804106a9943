/*
 * Follows an item by listening to itemAttached of the plot it is on at construction, so the watch
 * covers that one plot only.
 */
#include "chartwindow/QwtPlotItemWeakPointer.h"

#include <qwt_plot.h>
#include <qwt_plot_item.h>

QwtPlotItemWeakPointer::QwtPlotItemWeakPointer(QwtPlotItem *item)
{
    if (!item || !item->plot())
        return;
    m_item = item;
    connect(item->plot(), &QwtPlot::itemAttached, this, &QwtPlotItemWeakPointer::onItemAttached);
}

QwtPlotItemWeakPointer::~QwtPlotItemWeakPointer() = default;

void QwtPlotItemWeakPointer::onItemAttached(QwtPlotItem *plotItem, bool on)
{
    if (on || !m_item || plotItem != m_item)
        return;
    // Cleared before the signal, so a slot on detached() already reads null.
    m_item = nullptr;
    emit detached();
}

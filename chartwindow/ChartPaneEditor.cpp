#include "chartwindow/ChartPaneEditor.h"

#include "chart/QTAChartPlot.h"

#include <QBrush>
#include <QPen>

namespace ChartPaneEditor {

bool hasSelection(QTAChartPlot *pane)
{
    Q_UNUSED(pane)
    return false;
}

QList<QwtPlotItem *> selectedItems(QTAChartPlot *pane)
{
    Q_UNUSED(pane)
    return {};
}

void clearSelection(QTAChartPlot *pane)
{
    Q_UNUSED(pane)
}

void setSelectedItemsPen(QTAChartPlot *pane, const QPen &pen)
{
    Q_UNUSED(pane)
    Q_UNUSED(pen)
}

void setSelectedItemsBrush(QTAChartPlot *pane, const QBrush &brush)
{
    Q_UNUSED(pane)
    Q_UNUSED(brush)
}

void eraseSelectedItems(QTAChartPlot *pane)
{
    Q_UNUSED(pane)
}

bool eraseItem(QTAChartPlot *pane, QwtPlotItem *item)
{
    if (!pane || !item || !pane->drawings().contains(item))
        return false;
    pane->removeDrawing(item);
    return true;
}

void requestEditAttributes(QTAChartPlot *pane, QwtPlotItem *item)
{
    Q_UNUSED(pane)
    Q_UNUSED(item)
}

void bringForward(QTAChartPlot *pane, const QPoint &canvasPos)
{
    Q_UNUSED(pane)
    Q_UNUSED(canvasPos)
}

void sendBackward(QTAChartPlot *pane, const QPoint &canvasPos)
{
    Q_UNUSED(pane)
    Q_UNUSED(canvasPos)
}

bool canArrange(QTAChartPlot *pane)
{
    Q_UNUSED(pane)
    return false;
}

QList<QMetaObject::Connection> connectEditor(QTAChartPlot *pane, QObject *context, std::function<void()> changed,
                                             std::function<void(QwtPlotItem *)> edit)
{
    Q_UNUSED(pane)
    Q_UNUSED(context)
    Q_UNUSED(changed)
    Q_UNUSED(edit)
    return {};
}

} // namespace ChartPaneEditor

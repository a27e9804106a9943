/*
 * Picks the way to re-anchor one plot item from its rtti value and its actual class.
 */
#include "chart/ReindexPlotItem.h"

#include "chart/PlotItemTypes.h"
#include "chart/PlotMarker.h"
#include "chart/PlotShapeItem.h"
#include "chart/QTAChartPlot.h"

void reindexPlotItem(QwtPlotItem *item)
{
    if (!item)
        return;
    switch (item->rtti()) {
    // An item with this rtti that is not a PlotMarker is left alone and does not go on to the
    // pane's tools.
    case PlotItemRtti::Marker:
        if (auto *marker = dynamic_cast<PlotMarker *>(item))
            marker->reindex();
        return;
    case PlotItemRtti::Shape:
        if (auto *shape = dynamic_cast<PlotShapeItem *>(item))
            shape->reindex();
        return;
    default:
        // An item attached to no plot gives null here and is skipped.
        if (auto *pane = dynamic_cast<QTAChartPlot *>(item->plot()))
            if (ChartPaneTools *tools = pane->tools())
                tools->reindexItem(item);
        return;
    }
}

#include "chartwindow/ChartDrawingKinds.h"

#include "chart/PlotItemTypes.h"
#include "chart/PlotMarker.h"

namespace ChartDrawingKinds {

QString drawingKey(const QwtPlotItem *item)
{
    Q_UNUSED(item)
    return QStringLiteral("item");
}

QString chartSymbol(const QwtPlotItem *item)
{
    if (item && item->rtti() == PlotItemRtti::Marker)
        if (auto *marker = dynamic_cast<const PlotMarker *>(item))
            return marker->chartSymbol();
    return QString();
}

void setChartSymbol(QwtPlotItem *item, const QString &symbol)
{
    if (item && item->rtti() == PlotItemRtti::Marker)
        if (auto *marker = dynamic_cast<PlotMarker *>(item))
            marker->setChartSymbol(symbol);
}

bool hasChartSymbol(const QwtPlotItem *item)
{
    return item && (item->rtti() == PlotItemRtti::Drawing || item->rtti() == PlotItemRtti::Marker);
}

bool setSelected(QwtPlotItem *item, bool on)
{
    if (item && item->rtti() == PlotItemRtti::Marker)
        if (auto *marker = dynamic_cast<PlotMarker *>(item)) {
            marker->setSelected(on);
            return true;
        }
    return false;
}

} // namespace ChartDrawingKinds

/*
 * Sorts plot items into drawings, markers and the rest, and forwards each request to the class
 * found. Null and items of another kind get a neutral answer: a default key, an empty symbol,
 * false or no effect. hasChartSymbol() goes by the type number alone, the others by the class too.
 */
#include "chartwindow/ChartDrawingKinds.h"

#include "chart/PlotItemTypes.h"
#include "chart/PlotMarker.h"
#include "chart/drawings/AbstractDrawing.h"

using drawingobjects::AbstractDrawing;

namespace ChartDrawingKinds {

namespace {

// The type number is tested before the cast and both must fit, so a foreign item that reuses the
// number gives null.
const AbstractDrawing *asDrawing(const QwtPlotItem *item)
{
    return item && item->rtti() == PlotItemRtti::Drawing ? dynamic_cast<const AbstractDrawing *>(item) : nullptr;
}

const PlotMarker *asMarker(const QwtPlotItem *item)
{
    return item && item->rtti() == PlotItemRtti::Marker ? dynamic_cast<const PlotMarker *>(item) : nullptr;
}

} // namespace

QString drawingKey(const QwtPlotItem *item)
{
    const AbstractDrawing *drawing = asDrawing(item);
    return drawing ? drawing->key() : QStringLiteral("item");
}

QString chartSymbol(const QwtPlotItem *item)
{
    if (const AbstractDrawing *drawing = asDrawing(item))
        return drawing->chartSymbol();
    if (const PlotMarker *marker = asMarker(item))
        return marker->chartSymbol();
    return QString();
}

void setChartSymbol(QwtPlotItem *item, const QString &symbol)
{
    // The helpers take and return const pointers. Casting that away is allowed here because the
    // item came in as non-const.
    if (auto *drawing = const_cast<AbstractDrawing *>(asDrawing(item)))
        drawing->setChartSymbol(symbol);
    else if (auto *marker = const_cast<PlotMarker *>(asMarker(item)))
        marker->setChartSymbol(symbol);
}

bool hasChartSymbol(const QwtPlotItem *item)
{
    return item && (item->rtti() == PlotItemRtti::Drawing || item->rtti() == PlotItemRtti::Marker);
}

bool setSelected(QwtPlotItem *item, bool on)
{
    if (auto *drawing = const_cast<AbstractDrawing *>(asDrawing(item))) {
        drawing->setSelected(on);
        return true;
    }
    if (auto *marker = const_cast<PlotMarker *>(asMarker(item))) {
        marker->setSelected(on);
        return true;
    }
    return false;
}

} // namespace ChartDrawingKinds

#pragma once

#include <QString>

class QwtPlotItem;

// What the chart window reads and sets on the user's plot items whatever their kind: drawing
// tools (run-time type 1100) and markers (1101).
namespace ChartDrawingKinds {

// The tool key of a drawing ("trend"); "item" for anything else.
QString drawingKey(const QwtPlotItem *item);
// The instrument a drawing or marker belongs to; empty for other items and for those of every
// symbol.
QString chartSymbol(const QwtPlotItem *item);
void setChartSymbol(QwtPlotItem *item, const QString &symbol);
// True for drawings and markers, the items that carry a symbol.
bool hasChartSymbol(const QwtPlotItem *item);
// Selects a drawing or marker in its pane's editor; false for other items.
bool setSelected(QwtPlotItem *item, bool on);

} // namespace ChartDrawingKinds

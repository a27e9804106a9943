#pragma once

#include <QList>
#include <QMetaObject>
#include <QPoint>

#include <functional>

class QBrush;
class QObject;
class QPen;
class QTAChartPlot;
class QwtPlotItem;

// The item editor of a chart pane as the chart window uses it: the selection, erasing, z order
// and the attribute-editor request. Panes without an editor have no selection.
namespace ChartPaneEditor {

bool hasSelection(QTAChartPlot *pane);
QList<QwtPlotItem *> selectedItems(QTAChartPlot *pane);
void clearSelection(QTAChartPlot *pane);
void setSelectedItemsPen(QTAChartPlot *pane, const QPen &pen);
void setSelectedItemsBrush(QTAChartPlot *pane, const QBrush &brush);
void eraseSelectedItems(QTAChartPlot *pane);
// Hides, detaches and deletes the item, and drops it from the pane's drawing list.
bool eraseItem(QTAChartPlot *pane, QwtPlotItem *item);
void requestEditAttributes(QTAChartPlot *pane, QwtPlotItem *item);
// Raise or lower the item at a canvas position.
void bringForward(QTAChartPlot *pane, const QPoint &canvasPos);
void sendBackward(QTAChartPlot *pane, const QPoint &canvasPos);
// Erases the item at a canvas position.
void eraseItemAt(QTAChartPlot *pane, const QPoint &canvasPos);
// The pane's editor as the receiver of menu entries; null without one.
QObject *editorObject(QTAChartPlot *pane);

// Calls `changed` after every selection change of the pane's editor, and `edit` with an item
// whose attributes the user asked to edit.
QList<QMetaObject::Connection> connectEditor(QTAChartPlot *pane, QObject *context, std::function<void()> changed,
                                             std::function<void(QwtPlotItem *)> edit = nullptr);

} // namespace ChartPaneEditor

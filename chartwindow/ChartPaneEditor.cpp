/*
 * Passes requests for a pane on to the PlotItemEditor of its ChartPaneToolSet, which editorOf()
 * looks up afresh on each call, so no editor pointer is kept here. Without an editor, queries
 * answer false, null or an empty list and commands do nothing; eraseItem() alone falls back on the
 * pane itself.
 */
#include "chartwindow/ChartPaneEditor.h"

#include "chart/QTAChartPlot.h"
#include "chart/interaction/ChartPaneToolSet.h"
#include "chart/interaction/PlotItemEditor.h"

#include <QAction>
#include <QBrush>
#include <QPen>

namespace ChartPaneEditor {

namespace {

PlotItemEditor *editorOf(QTAChartPlot *pane)
{
    ChartPaneToolSet *tools = ChartPaneToolSet::of(pane);
    return tools ? tools->plotItemEditor() : nullptr;
}

// The editor's arrange slots read the canvas point from the sending action.
void triggerWithPoint(QTAChartPlot *pane, const QPoint &canvasPos, void (PlotItemEditor::*slot)())
{
    PlotItemEditor *editor = editorOf(pane);
    if (!editor)
        return;
    // The action can live on the stack because trigger() emits before it returns: with the editor
    // in the same thread, the slot has read the point by then. Destroying the action also ends the
    // connection.
    QAction action;
    action.setData(canvasPos);
    QObject::connect(&action, &QAction::triggered, editor, slot);
    action.trigger();
}

} // namespace

bool hasSelection(QTAChartPlot *pane)
{
    PlotItemEditor *editor = editorOf(pane);
    return editor && editor->hasSelection();
}

QList<QwtPlotItem *> selectedItems(QTAChartPlot *pane)
{
    PlotItemEditor *editor = editorOf(pane);
    return editor ? editor->selectedItems() : QList<QwtPlotItem *>();
}

void clearSelection(QTAChartPlot *pane)
{
    if (PlotItemEditor *editor = editorOf(pane))
        editor->clearSelection();
}

void setSelectedItemsPen(QTAChartPlot *pane, const QPen &pen)
{
    if (PlotItemEditor *editor = editorOf(pane))
        editor->setSelectedItemsPen(pen);
}

void setSelectedItemsBrush(QTAChartPlot *pane, const QBrush &brush)
{
    if (PlotItemEditor *editor = editorOf(pane))
        editor->setSelectedItemsBrush(brush);
}

void eraseSelectedItems(QTAChartPlot *pane)
{
    if (PlotItemEditor *editor = editorOf(pane))
        editor->eraseSelectedItems();
}

bool eraseItem(QTAChartPlot *pane, QwtPlotItem *item)
{
    if (!pane || !item)
        return false;
    if (PlotItemEditor *editor = editorOf(pane))
        return editor->eraseItem(item);
    // Without an editor, only an item in this pane's own drawing list is removed; one belonging to
    // another pane is left alone and gives false.
    if (!pane->drawings().contains(item))
        return false;
    pane->removeDrawing(item);
    return true;
}

void requestEditAttributes(QTAChartPlot *pane, QwtPlotItem *item)
{
    if (PlotItemEditor *editor = editorOf(pane))
        editor->requestEditAttributes(item);
}

void bringForward(QTAChartPlot *pane, const QPoint &canvasPos)
{
    triggerWithPoint(pane, canvasPos, &PlotItemEditor::bringForward);
}

void sendBackward(QTAChartPlot *pane, const QPoint &canvasPos)
{
    triggerWithPoint(pane, canvasPos, &PlotItemEditor::sendBackward);
}

void eraseItemAt(QTAChartPlot *pane, const QPoint &canvasPos)
{
    // PlotItemEditor also has an eraseItem taking an item, so qOverload<>() picks the one without
    // arguments that the slot parameter needs.
    triggerWithPoint(pane, canvasPos, qOverload<>(&PlotItemEditor::eraseItem));
}

QObject *editorObject(QTAChartPlot *pane)
{
    return editorOf(pane);
}

QList<QMetaObject::Connection> connectEditor(QTAChartPlot *pane, QObject *context, std::function<void()> changed,
                                             std::function<void(QwtPlotItem *)> edit)
{
    QList<QMetaObject::Connection> connections;
    PlotItemEditor *editor = editorOf(pane);
    if (!editor)
        return connections;
    // An empty std::function would throw when called, so it is not connected, and the list holds
    // zero to two connections. Qt ends them when the editor or the context is destroyed; the
    // returned handles allow disconnecting sooner.
    if (changed)
        connections.append(QObject::connect(editor, &PlotItemEditor::selectionChanged, context, changed));
    if (edit)
        connections.append(QObject::connect(editor, &PlotItemEditor::editAttributes, context, edit));
    return connections;
}

} // namespace ChartPaneEditor

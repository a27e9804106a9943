#pragma once

#include "chart/ChartEnums.h"

#include <QString>

class ColorScheme;
class QEvent;
class QObject;
class QPoint;
class QTAChartPlot;
class QwtPlotItem;

// The chart tools of one pane (pickers, item and drawing editors, panner, zoomer, magnifier,
// axis scaler, drafting scale, drawing factory). They live in the interaction and drawing
// libraries above this one; whoever holds the pane (the chart document) hands it its tool set
// (QTAChartPlot::setTools), and the pane deletes it in its destructor. A pane without tools
// draws and scrolls but takes no drawing or picking input.
class ChartPaneTools
{
public:
    virtual ~ChartPaneTools();

    virtual void enableChartAction(Vantorel::ChartAction action);
    // Switches the tool of one chart action on or off (the pane's tool slots).
    virtual void enableTool(Vantorel::ChartAction action, bool on);
    // The measure picker became active or inactive.
    virtual void disablePicker(bool measuring);
    virtual void setRubberBand(int mode);
    virtual void setPointSize(double pointSize);
    virtual void setDisplayDigits(int digits);
    virtual void setColorScheme(const ColorScheme &scheme);
    virtual void setAutoScale(bool on);
    // Topmost item at a canvas position, as the item editor finds it.
    virtual QwtPlotItem *itemAt(const QPoint &canvasPos) const;
    // Selection state of an item changed (markers report it here).
    virtual void itemSelectionChanged(QwtPlotItem *item, bool selected);
    // Re-anchors an item kind the chart core does not know (drawings); false when not handled.
    virtual bool reindexItem(QwtPlotItem *item);
    // The instrument symbol of a drawing (items of run-time type 1100).
    virtual QString drawingChartSymbol(QwtPlotItem *item) const;
    // Wheel scrolling over an axis: scrolls that axis by the wheel delta (panner).
    virtual void scrollAxis(int axisId, int delta);
    // Sees every event of the canvas and the two axis widgets; never consumes it.
    virtual void filterEvent(QObject *watched, QEvent *event);
};

#pragma once

#include <QPoint>

class IndicatorPlot;
class QMenu;
class QTAChartChart;
class QTAChartPlot;
class QWidget;

// The chart's context menu, built anew for every request from what lies under the pointer:
// a study pane, the price pane's canvas, its price axis, a time axis or anything else.
class ChartContextMenu
{
public:
    explicit ChartContextMenu(QTAChartChart *chart);

    // The menu for the widget `under` at the global position; the caller owns it.
    QMenu *build(const QPoint &globalPos, QWidget *under) const;
    // Builds the menu for the widget at the position and runs it there.
    void exec(const QPoint &globalPos) const;

private:
    void addTimeAxisEntries(QMenu *menu) const;
    void addArrangeEntries(QMenu *menu, QTAChartPlot *pane, const QPoint &globalPos) const;
    void addRemoveItemEntries(QMenu *menu, QTAChartPlot *pane, const QPoint &globalPos) const;
    void addOverlayEditEntry(QMenu *menu, const QPoint &globalPos) const;
    void addPriceEntries(QMenu *menu, double price) const;
    void addPriceAxisEntries(QMenu *menu) const;

    QTAChartChart *m_chart;
};

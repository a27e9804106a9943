#pragma once

#include "chartwindow/QtaChartTreeNode.h"

class QwtPlotItem;

// A plot item of a pane or overlay: its title, else its kind in parentheses.
class QtaChartTreePlotItemNode : public QtaChartTreeNode
{
public:
    QtaChartTreePlotItemNode(QtaChartTreeNode *parent, QwtPlotItem *item);
    int type() const override { return PlotItemNode; }

    QwtPlotItem *item() const { return static_cast<QwtPlotItem *>(object()); }
    // "trend" for a trend line, "vline", "hline", "text", "symbol" or "marker" for markers,
    // "item" for anything else.
    static QString kindOf(const QwtPlotItem *item);
};

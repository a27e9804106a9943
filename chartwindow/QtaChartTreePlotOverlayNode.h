#pragma once

#include "chartwindow/QtaChartTreePlotNode.h"

class IndicatorPlot;

// An overlay drawn on a pane: "(indi) <title>".
class QtaChartTreePlotOverlayNode : public QtaChartTreePlotNode
{
public:
    QtaChartTreePlotOverlayNode(QtaChartTreeNode *parent, IndicatorPlot *overlay);
    int type() const override { return PlotOverlayNode; }
};

/*
 * Builds the tree node of an overlay by giving the base class the "(indi) %1" title pattern.
 */
#include "chartwindow/QtaChartTreePlotOverlayNode.h"

#include "chart/IndicatorPlot.h"

QtaChartTreePlotOverlayNode::QtaChartTreePlotOverlayNode(QtaChartTreeNode *parent, IndicatorPlot *overlay)
    : QtaChartTreePlotNode(parent, overlay, QStringLiteral("(indi) %1"))
{
}

#pragma once

#include "chartwindow/QtaChartTreeNode.h"

// The invisible root of the outliner's tree; its children are the chart's panes.
class QtaChartTreeRootNode : public QtaChartTreeNode
{
public:
    QtaChartTreeRootNode() : QtaChartTreeNode(nullptr, nullptr) {}
    int type() const override { return RootNode; }
};

#pragma once

#include "chartwindow/QtaChartTreeNode.h"

#include <QPointer>

class QTAChartPlot;

// A pane of the chart, "(plot) <title>", or an overlay, "(indi) <title>"; its children are its
// drawings, then its overlays.
class QtaChartTreePlotNode : public QtaChartTreeNode
{
public:
    QtaChartTreePlotNode(QtaChartTreeNode *parent, QTAChartPlot *plot);
    int type() const override { return PlotNode; }

    QTAChartPlot *plot() const { return m_plot.data(); }
    // The pane's Qwt title, else its caption.
    static QString titleOf(QTAChartPlot *plot);

protected:
    QtaChartTreePlotNode(QtaChartTreeNode *parent, QTAChartPlot *plot, const QString &format);
    void buildChildren();

private:
    QPointer<QTAChartPlot> m_plot;
};

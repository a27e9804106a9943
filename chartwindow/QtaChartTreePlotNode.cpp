/*
 * Builds the node of a pane or overlay together with everything below it. The constructor sets the
 * label from the plot's title and then creates child nodes from the drawings and overlays present
 * at that moment; it does not follow later changes.
 */
#include "chartwindow/QtaChartTreePlotNode.h"

#include "chart/IndicatorPlot.h"
#include "chart/PlotDisplayName.h"
#include "chartwindow/QtaChartTreePlotItemNode.h"
#include "chartwindow/QtaChartTreePlotOverlayNode.h"

#include <qwt_text.h>

QtaChartTreePlotNode::QtaChartTreePlotNode(QtaChartTreeNode *parent, QTAChartPlot *plot)
    : QtaChartTreePlotNode(parent, plot, QStringLiteral("(plot) %1"))
{
}

// m_plot must be set before buildChildren() reads it. With the format "(plot) %1" and the title
// "RSI" the label is "(plot) RSI".
QtaChartTreePlotNode::QtaChartTreePlotNode(QtaChartTreeNode *parent, QTAChartPlot *plot, const QString &format)
    : QtaChartTreeNode(parent, plot), m_plot(plot)
{
    m_text = format.arg(titleOf(plot));
    buildChildren();
}

QString QtaChartTreePlotNode::titleOf(QTAChartPlot *plot)
{
    const QString title = plainText(plot->title());
    return title.isEmpty() ? plainText(plot->displayName()->text()) : title;
}

void QtaChartTreePlotNode::buildChildren()
{
    const QList<QwtPlotItem *> drawings = m_plot->drawings();
    for (QwtPlotItem *item : drawings)
        appendChild(new QtaChartTreePlotItemNode(this, item));
    const QVector<IndicatorPlot *> overlays = m_plot->overlayIndicators();
    for (IndicatorPlot *overlay : overlays)
        appendChild(new QtaChartTreePlotOverlayNode(this, overlay));
}

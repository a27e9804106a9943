/*
 * Gives a plot item its label in the outliner: the title in plain text, or a short kind name when
 * there is none. The label is made once, in the constructor, so a later change of title does not
 * reach it.
 */
#include "chartwindow/QtaChartTreePlotItemNode.h"

#include "chart/PlotItemTypes.h"
#include "chart/PlotMarker.h"
#include "chartwindow/ChartDrawingKinds.h"

#include <qwt_plot_item.h>
#include <qwt_text.h>

QtaChartTreePlotItemNode::QtaChartTreePlotItemNode(QtaChartTreeNode *parent, QwtPlotItem *item)
    : QtaChartTreeNode(parent, item)
{
    const QString title = plainText(item->title());
    // An untitled vertical line marker is shown as "(vline)".
    m_text = title.isEmpty() ? QStringLiteral("(%1)").arg(kindOf(item)) : title;
}

QString QtaChartTreePlotItemNode::kindOf(const QwtPlotItem *item)
{
    switch (item->rtti()) {
    case PlotItemRtti::Drawing:
        return ChartDrawingKinds::drawingKey(item);
    case PlotItemRtti::Marker:
        // The rtti value alone does not prove the C++ class, so the cast is tested; if it fails,
        // or the drawing type is not listed, the result is "marker".
        if (auto *marker = dynamic_cast<const PlotMarker *>(item)) {
            switch (marker->drawingType()) {
            case PlotMarker::VerticalLine: return QStringLiteral("vline");
            case PlotMarker::HorizontalLine: return QStringLiteral("hline");
            case PlotMarker::Text: return QStringLiteral("text");
            case PlotMarker::Symbol: return QStringLiteral("symbol");
            default: break;
            }
        }
        return QStringLiteral("marker");
    case QwtPlotItem::Rtti_PlotMarker:
        return QStringLiteral("marker");
    default:
        return QStringLiteral("item");
    }
}

/*
 * Filters the outliner by chart symbol, but lets only plot item rows be hidden.
 */
#include "chartwindow/QtaChartItemProxyModel.h"

#include "chartwindow/QtaChartItemModel.h"
#include "chartwindow/QtaChartTreeNode.h"

QtaChartItemProxyModel::QtaChartItemProxyModel(QObject *parent) : QSortFilterProxyModel(parent)
{
    setFilterRole(QtaChartItemModel::ChartSymbolRole);
}

bool QtaChartItemProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    // A hidden parent would hide its children too, so panes and overlays pass without a symbol
    // test.
    if (index.data(QtaChartItemModel::TypeRole).toInt() != QtaChartTreeNode::PlotItemNode)
        return true;
    // An item without a symbol is matched as an empty string, which a pattern such as "AAPL"
    // rejects.
    return QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent);
}

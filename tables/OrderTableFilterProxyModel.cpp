/*
 * Judges top-level rows by the source's cells for type (13), contingency type (25) and working
 * indicator (29), whatever columns the view shows.
 */
#include "tables/OrderTableFilterProxyModel.h"

OrderTableFilterProxyModel::OrderTableFilterProxyModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
}

bool OrderTableFilterProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    QAbstractItemModel *source = sourceModel();
    // Without a source, or below a valid parent, there are no order cells to read, so the base
    // class decides alone.
    if (!source || sourceParent.isValid())
        return QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent);
    const QByteArray type = source->index(sourceRow, 13, sourceParent).data(Qt::DisplayRole).toByteArray();
    if (type == "S" || type == "L" || type == "ST")
        return false;
    if (source->index(sourceRow, 25, sourceParent).data(Qt::DisplayRole).toInt() != 3)
        return QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent);
    return source->index(sourceRow, 29, sourceParent).data(Qt::DisplayRole).toBool();
}

/*
 * Adds one column behind those of the source model. Its cells have no counterpart in the source,
 * so the overrides answer for column 10 themselves and leave the other columns to
 * QIdentityProxyModel. index() and parent() must agree that such a cell is a top-level one without
 * children. As mapToSource() gives nothing for it, sourceRow() is the way from a Delete cell back
 * to its alert.
 */
#include "chartwindow/PriceAlertProxyModel.h"

PriceAlertProxyModel::PriceAlertProxyModel(QObject *parent) : QIdentityProxyModel(parent) {}

void PriceAlertProxyModel::setSourceModel(QAbstractItemModel *model)
{
    if (sourceModel())
        disconnect(sourceModel(), &QAbstractItemModel::dataChanged, this, &PriceAlertProxyModel::onSourceDataChanged);
    QIdentityProxyModel::setSourceModel(model);
    if (model)
        connect(model, &QAbstractItemModel::dataChanged, this, &PriceAlertProxyModel::onSourceDataChanged);
}

int PriceAlertProxyModel::columnCount(const QModelIndex &) const
{
    return DeleteColumn + 1;
}

QModelIndex PriceAlertProxyModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column == DeleteColumn && !parent.isValid()) {
        // The row is checked here because the base class would look for column 10 in the source,
        // find none and return an invalid index.
        if (!sourceModel() || row < 0 || row >= sourceModel()->rowCount())
            return QModelIndex();
        return createIndex(row, column);
    }
    return QIdentityProxyModel::index(row, column, parent);
}

QModelIndex PriceAlertProxyModel::parent(const QModelIndex &child) const
{
    if (child.isValid() && child.model() == this && child.column() == DeleteColumn)
        return QModelIndex();
    return QIdentityProxyModel::parent(child);
}

QModelIndex PriceAlertProxyModel::sibling(int row, int column, const QModelIndex &idx) const
{
    // The base version steps through the source model, where a step from or to the Delete cell
    // would be lost.
    return index(row, column, parent(idx));
}

QModelIndex PriceAlertProxyModel::mapToSource(const QModelIndex &proxyIndex) const
{
    // The Delete cell exists here only.
    if (proxyIndex.isValid() && proxyIndex.column() == DeleteColumn)
        return QModelIndex();
    return QIdentityProxyModel::mapToSource(proxyIndex);
}

QModelIndex PriceAlertProxyModel::sourceRow(const QModelIndex &proxyIndex) const
{
    if (!proxyIndex.isValid() || !sourceModel())
        return QModelIndex();
    return sourceModel()->index(proxyIndex.row(), 0);
}

QVariant PriceAlertProxyModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.column() != DeleteColumn)
        return QIdentityProxyModel::data(index, role);
    if (role == Qt::DisplayRole)
        return tr("Delete");
    // The row's colours and identity; no check box, no text of another column.
    if (role == Qt::CheckStateRole || role == Qt::EditRole)
        return QVariant();
    const QModelIndex row = sourceRow(index);
    return row.isValid() ? row.data(role) : QVariant();
}

QVariant PriceAlertProxyModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section == DeleteColumn && role == Qt::DisplayRole)
        return tr("Delete");
    if (orientation == Qt::Horizontal && section == DeleteColumn)
        return QVariant();
    return QIdentityProxyModel::headerData(section, orientation, role);
}

Qt::ItemFlags PriceAlertProxyModel::flags(const QModelIndex &index) const
{
    // Enabled is enough for the view to report clicks; without the selectable flag the cell does
    // not join a selection.
    if (index.isValid() && index.column() == DeleteColumn)
        return Qt::ItemIsEnabled;
    return QIdentityProxyModel::flags(index);
}

// The base class forwards the source's own range, which ends before the Delete column. A change of
// rows 2 to 4 over columns 0 to 9 therefore also announces column 10 of rows 2 to 4, while a
// change of a single price cell adds nothing.
void PriceAlertProxyModel::onSourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight)
{
    // A whole row changed (an alert fired): the Delete cell takes the row's colours too.
    if (topLeft.column() == 0 && bottomRight.column() == sourceModel()->columnCount() - 1)
        emit dataChanged(index(topLeft.row(), DeleteColumn), index(bottomRight.row(), DeleteColumn));
}

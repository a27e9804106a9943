/*
 * Turns a selection of cells into plain text for drag and drop, and reads a row number out of a
 * script argument. mimeData wraps what dragText builds, and flags makes the cells draggable.
 */
#include "tables/AbstractTableModel.h"

#include <QMimeData>
#include <QPersistentModelIndex>

AbstractTableModel::AbstractTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

QString AbstractTableModel::dragText(const QModelIndexList &indexes)
{
    if (indexes.isEmpty())
        return QString();
    QList<int> rows;
    QList<int> columns;
    for (const QModelIndex &index : indexes) {
        if (!rows.contains(index.row()))
            rows << index.row();
        if (!columns.contains(index.column()))
            columns << index.column();
    }
    // Every cell is reached from the first index, so its model serves them all. Cells (0,0) and
    // (2,3) give rows 0, 2 and columns 0, 3: four cells, two of them not in the list.
    const QModelIndex &first = indexes.first();
    QString text;
    for (int r = 0; r < rows.size(); ++r) {
        if (r > 0)
            text += QLatin1Char('\n');
        for (int c = 0; c < columns.size(); ++c) {
            if (c > 0)
                text += QLatin1Char('\t');
            text += first.sibling(rows.at(r), columns.at(c)).data(Qt::DisplayRole).toString();
        }
    }
    return text;
}

QMimeData *AbstractTableModel::mimeData(const QModelIndexList &indexes) const
{
    auto *mime = new QMimeData;
    mime->setText(dragText(indexes));
    return mime;
}

Qt::ItemFlags AbstractTableModel::flags(const QModelIndex &index) const
{
    return QAbstractTableModel::flags(index) | Qt::ItemIsDragEnabled;
}

int AbstractTableModel::rowOf(const QVariant &rowIndex)
{
    QPersistentModelIndex index;
    // The stored type must match exactly; otherwise the index stays invalid and gives -1.
    if (rowIndex.userType() == qMetaTypeId<QPersistentModelIndex>())
        index = rowIndex.value<QPersistentModelIndex>();
    else if (rowIndex.userType() == qMetaTypeId<QModelIndex>())
        index = QPersistentModelIndex(rowIndex.value<QModelIndex>());
    return index.isValid() ? index.row() : -1;
}

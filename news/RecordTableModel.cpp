#include "news/RecordTableModel.h"

RecordTableModel::RecordTableModel(const QHash<int, QByteArray> &roleNames, QObject *parent)
    : QAbstractTableModel(parent), m_roleNames(QAbstractTableModel::roleNames())
{
    for (auto it = roleNames.cbegin(); it != roleNames.cend(); ++it)
        m_roleNames.insert(it.key(), it.value());
}

int RecordTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

int RecordTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QHash<int, QByteArray> RecordTableModel::roleNames() const
{
    return m_roleNames;
}

const QVariantHash *RecordTableModel::recordAt(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this || index.row() < 0 || index.row() >= m_rows.size())
        return nullptr;
    return &m_rows.at(index.row());
}

void RecordTableModel::itemAdded(QVariantHash item)
{
    beginInsertRows(QModelIndex(), m_rows.size(), m_rows.size());
    m_rows.append(item);
    endInsertRows();
}

void RecordTableModel::itemInserted(int row, QVariantHash item)
{
    row = qBound(0, row, m_rows.size());
    beginInsertRows(QModelIndex(), row, row);
    m_rows.insert(row, item);
    endInsertRows();
}

void RecordTableModel::replaceRecord(int row, const QVariantHash &item)
{
    if (row < 0 || row >= m_rows.size())
        return;
    m_rows[row] = item;
    const QModelIndex cell = index(row, 0);
    emit dataChanged(cell, cell);
}

void RecordTableModel::dropRecords(int first, int last)
{
    first = qMax(0, first);
    last = qMin(last, m_rows.size() - 1);
    if (first > last)
        return;
    beginRemoveRows(QModelIndex(), first, last);
    m_rows.erase(m_rows.begin() + first, m_rows.begin() + last + 1);
    endRemoveRows();
}

void RecordTableModel::resetRecords(const QList<QVariantHash> &records)
{
    beginResetModel();
    m_rows = records;
    endResetModel();
}

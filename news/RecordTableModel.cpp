/*
 * Serves records to views by key: for display and edit the column picks the key, for other roles
 * the role does. Changes to m_rows run between Qt's begin and end calls or are followed by
 * dataChanged, so that views and their persistent indexes stay in step.
 */
#include "news/RecordTableModel.h"

RecordTableModel::RecordTableModel(const QStringList &columnKeys, const QHash<int, QString> &roleKeys, QObject *parent)
    : QAbstractTableModel(parent)
    , m_columnKeys(columnKeys)
    , m_roleKeys(roleKeys)
    , m_roleNames(QAbstractTableModel::roleNames())
{
    // The base class's names stay, except where a role key uses the same role number and replaces
    // the name.
    for (auto it = roleKeys.cbegin(); it != roleKeys.cend(); ++it)
        m_roleNames.insert(it.key(), it.value().toLatin1());
}

int RecordTableModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and cells of a table have no children.
    return parent.isValid() ? 0 : m_rows.size();
}

int RecordTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_columnKeys.size();
}

QVariant RecordTableModel::data(const QModelIndex &index, int role) const
{
    const QVariantHash *record = recordAt(index);
    if (!record)
        return QVariant();
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return index.column() < m_columnKeys.size() ? record->value(m_columnKeys.at(index.column())) : QVariant();
    const auto key = m_roleKeys.constFind(role);
    return key == m_roleKeys.cend() ? QVariant() : record->value(key.value());
}

QHash<int, QByteArray> RecordTableModel::roleNames() const
{
    return m_roleNames;
}

const QVariantHash *RecordTableModel::recordAt(const QModelIndex &index) const
{
    // The pointer returned below leads into m_rows, so it must not be held across a change of the
    // rows.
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
    // Out-of-range rows are clamped before the announcement: with 4 rows, -2 inserts at 0 and 9
    // appends at 4.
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
    // With 5 rows, a request for 3 to 9 becomes 3 to 4. An empty model gives last = -1 and returns
    // here, before an invalid range is announced.
    if (first > last)
        return;
    beginRemoveRows(QModelIndex(), first, last);
    // erase excludes its end position while last is included, hence the + 1.
    m_rows.erase(m_rows.begin() + first, m_rows.begin() + last + 1);
    endRemoveRows();
}

void RecordTableModel::resetRecords(const QList<QVariantHash> &records)
{
    beginResetModel();
    m_rows = records;
    endResetModel();
}

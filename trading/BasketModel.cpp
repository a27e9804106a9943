/*
 * Holds the basket's rows as an editable table of symbol, side, amount, stop and limit. Each row
 * is a map from column number to value, so a column not yet filled simply has no entry. Rows come
 * in through addRow() and go only together through removeAll(); edits arrive through setData().
 */
#include "trading/BasketModel.h"

BasketModel::BasketModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

int BasketModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

int BasketModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 5;
}

QVariant BasketModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return QVariant();
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        // Stop and limit are missing from a new row, so value() returns an invalid QVariant and
        // the cell is blank.
        const QVariant value = m_rows.at(index.row()).value(index.column());
        // Text that is not a number reads as 0 here.
        if (index.column() == 2)
            return value.toInt();
        return value;
    }
    if (role == Qt::TextAlignmentRole)
        return int((index.column() == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    return QVariant();
}

bool BasketModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.parent().isValid() || index.row() >= m_rows.size())
        return QAbstractTableModel::setData(index, value, role);
    m_rows[index.row()][index.column()] = value;
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags BasketModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // The symbol in column 0 stays read-only.
    if (index.isValid() && !index.parent().isValid() && index.column() >= 1 && index.column() <= 4)
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant BasketModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case 0: return tr("Symbol");
    case 1: return tr("B/S");
    case 2: return tr("Amount (K)");
    case 3: return tr("Stop Pips");
    case 4: return tr("Limit Pips");
    default: return QVariant();
    }
}

void BasketModel::addRow(const QByteArray &symbol, const QByteArray &side, int amount)
{
    // Appending to four rows announces index 4 as both first and last.
    beginInsertRows(QModelIndex(), m_rows.size(), m_rows.size());
    QMap<int, QVariant> row;
    row.insert(0, symbol);
    row.insert(1, QString::fromLatin1(side));
    row.insert(2, amount);
    m_rows.append(row);
    endInsertRows();
}

void BasketModel::removeAll()
{
    // An empty table would announce the invalid range 0 to -1.
    if (m_rows.isEmpty())
        return;
    beginRemoveRows(QModelIndex(), 0, m_rows.size() - 1);
    m_rows.clear();
    endRemoveRows();
}

/*
 * Serves two parallel lists, one of names and one of values, to Qt views as a two-column table.
 * Rows enter through appendParameter, a view's edits come back through setData, and
 * optInputValueAt reads a current value by row.
 */
#include "scripting/ScriptOptInputModel.h"

#include "chart/RichTextRewrite.h"

ScriptOptInputModel::ScriptOptInputModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void ScriptOptInputModel::appendParameter(const QString &name, const QString &value)
{
    // Both row numbers are the old count since one row goes in at the end: with 3 rows, row 3 to
    // row 3. The lists may change only between the begin and end calls.
    beginInsertRows(QModelIndex(), m_names.size(), m_names.size());
    m_names.append(name);
    m_values.append(QVariant(value));
    endInsertRows();
}

QVariant ScriptOptInputModel::optInputValueAt(int row) const
{
    // value() gives an invalid QVariant for a row outside the list, where at() would assert.
    return m_values.value(row);
}

int ScriptOptInputModel::rowCount(const QModelIndex &parent) const
{
    // Cells have no children; returning 0 for a valid parent keeps the table flat.
    return parent.isValid() ? 0 : m_names.size();
}

int ScriptOptInputModel::columnCount(const QModelIndex &) const
{
    return 2;
}

QVariant ScriptOptInputModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_names.size())
        return QVariant();
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        if (index.column() == 0)
            return m_names.at(index.row());
        if (index.column() == 1)
            return m_values.at(index.row());
    }
    // A tool tip is rich text when it looks like it; the name is the script's.
    if (role == Qt::ToolTipRole && index.column() == 0)
        return RichTextRewrite::autoText(m_names.at(index.row()));
    return QVariant();
}

QVariant ScriptOptInputModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return QVariant();
    if (section == 0)
        return tr("Name");
    if (section == 1)
        return tr("Value");
    return QVariant();
}

Qt::ItemFlags ScriptOptInputModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && !index.parent().isValid() && index.column() >= 1)
        f |= Qt::ItemIsEditable;
    return f;
}

bool ScriptOptInputModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.parent().isValid() || index.row() >= m_values.size())
        return QAbstractTableModel::setData(index, value, role);
    // The variant is stored as given, so a value that began as a string may change type.
    m_values[index.row()] = value;
    emit dataChanged(index, index);
    return true;
}

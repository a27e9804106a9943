#pragma once

#include "tables/RecordVector.h"
#include "tables/AbstractTableModel.h"

#include <QCoreApplication>
#include <QHash>
#include <QStringList>
#include <QVector>

// The record list and item-model answers shared by the seven broker table models. Records
// stay in ascending order of row id (bytewise), one per row id; column c shows field c.
// An update emits one dataChanged per changed cell so that views repaint only those cells.
template <typename R>
class RecordTableModel : public AbstractTableModel
{
public:
    using Record = R;

    struct Column {
        const char *title;    // English header title, translated in the context "QBrokerConnect"
        const char *roleName; // role 257 + column
        QVariant (*value)(const R &record);                   // null for a computed column
        bool (*differs)(const R &stored, const R &incoming);  // null for a computed column
        int alignment;                                        // 0: none
    };

    template <typename T, T R::*member>
    static QVariant fieldValue(const R &record)
    {
        return QVariant::fromValue(record.*member);
    }

    template <typename T, T R::*member>
    static bool fieldDiffers(const R &stored, const R &incoming)
    {
        // A NaN on either side counts as a change (NaN != NaN).
        return !(stored.*member == incoming.*member);
    }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : m_records.size();
    }

    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : m_columnCount;
    }

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override
    {
        if (!index.isValid() || index.row() < 0 || index.row() >= m_records.size())
            return QVariant();
        int column = -1;
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            column = index.column();
        else if (role >= Qt::UserRole + 1 && role < Qt::UserRole + 1 + m_columnCount)
            column = role - Qt::UserRole - 1;
        else if (role == Qt::TextAlignmentRole) {
            const int alignment = index.column() >= 0 && index.column() < m_columnCount
                ? m_columns[index.column()].alignment : 0;
            return alignment ? QVariant(alignment) : QVariant();
        }
        if (column < 0 || column >= m_columnCount || !m_columns[column].value)
            return QVariant();
        return m_columns[column].value(m_records.at(index.row()));
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_titles.size())
            return m_titles.at(section);
        return QAbstractItemModel::headerData(section, orientation, role);
    }

    QHash<int, QByteArray> roleNames() const override { return m_roleNames; }

    const QVector<R> &records() const { return m_records; }

protected:
    RecordTableModel(const Column *columns, int columnCount, int comparedColumns, QObject *parent)
        : AbstractTableModel(parent)
        , m_columns(columns)
        , m_columnCount(columnCount)
        , m_comparedColumns(comparedColumns)
    {
        m_roleNames = QAbstractItemModel::roleNames();
        for (int c = 0; c < columnCount; ++c) {
            m_titles << QCoreApplication::translate("QBrokerConnect", columns[c].title);
            m_roleNames.insert(Qt::UserRole + 1 + c, QByteArray(columns[c].roleName));
        }
    }

    // The getter mechanics: the row named by rowIndex (its model and column are not looked
    // at), read in the given column of this model.
    QVariant cell(const QVariant &rowIndex, int column) const
    {
        return data(index(rowOf(rowIndex), column), Qt::DisplayRole);
    }

    QVariant cellAt(const QModelIndex &anyIndex, int column) const
    {
        return data(index(anyIndex.isValid() ? anyIndex.row() : -1, column), Qt::DisplayRole);
    }

    void insertRecord(const R &record)
    {
        const QByteArray &key = rowIdOf(record);
        const int at = haverlund::brokerconnect::recordvector::lowerBound(m_records, key);
        if (at < m_records.size() && rowIdOf(m_records.at(at)) == key) {
            updateAt(at, record);
            return;
        }
        beginInsertRows(QModelIndex(), at, at);
        m_records.insert(at, record);
        endInsertRows();
    }

    void updateRecord(const R &record)
    {
        const int at = haverlund::brokerconnect::recordvector::find(m_records, rowIdOf(record));
        if (at >= 0)
            updateAt(at, record);
    }

    void deleteRecord(const QByteArray &rowID)
    {
        const int at = haverlund::brokerconnect::recordvector::find(m_records, rowID);
        if (at < 0)
            return;
        beginRemoveRows(QModelIndex(), at, at);
        m_records.remove(at);
        endRemoveRows();
    }

    void resetRecords()
    {
        beginResetModel();
        m_records.clear();
        endResetModel();
    }

private:
    void updateAt(int row, const R &record)
    {
        // Collect first, store, then announce: receivers see the new values.
        int changed[64];
        int count = 0;
        const R &stored = m_records.at(row);
        for (int c = 0; c < m_comparedColumns && count < 64; ++c) {
            if (m_columns[c].differs && m_columns[c].differs(stored, record))
                changed[count++] = c;
        }
        m_records[row] = record;
        for (int i = 0; i < count; ++i) {
            const QModelIndex cellIndex = index(row, changed[i]);
            emit dataChanged(cellIndex, cellIndex, QVector<int>());
        }
    }

    const Column *m_columns;
    int m_columnCount;
    int m_comparedColumns;
    QVector<R> m_records;
    QStringList m_titles;
    QHash<int, QByteArray> m_roleNames;
};

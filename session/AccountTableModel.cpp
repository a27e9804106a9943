#include "session/AccountTableModel.h"

#include "session/RecordVector.h"

namespace haverlund::forexconnect {

AccountTableModel::AccountTableModel(QObject *parent)
    : QObject(parent)
{
}

int AccountTableModel::findByRowId(const QByteArray &rowId) const
{
    return recordvector::find(m_records, rowId);
}

void AccountTableModel::slotInsert(haverlund::forexconnect::Account record)
{
    const QByteArray &key = rowIdOf(record);
    const int at = recordvector::lowerBound(m_records, key);
    if (at < m_records.size() && rowIdOf(m_records.at(at)) == key) {
        slotUpdate(record);
        return;
    }
    m_records.insert(at, record);
    emit inserted(record);
}

void AccountTableModel::slotUpdate(haverlund::forexconnect::Account record)
{
    const int at = recordvector::find(m_records, rowIdOf(record));
    if (at < 0)
        return;
    m_records[at] = record;
    emit updated(record);
}

void AccountTableModel::slotDelete(QByteArray rowID)
{
    const int at = recordvector::find(m_records, rowID);
    if (at < 0)
        return;
    m_records.remove(at);
    emit removed(rowID);
}

void AccountTableModel::reset()
{
    m_records.clear();
    emit modelReset();
}

} // namespace haverlund::forexconnect

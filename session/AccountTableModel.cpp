#include "session/AccountTableModel.h"

#include "tables/RecordVector.h"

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
    // A row that is already there (the fill and an insert can overlap) is an update.
    if (recordvector::insertNew(m_records, record))
        emit inserted(record);
    else
        slotUpdate(record);
}

void AccountTableModel::slotUpdate(haverlund::forexconnect::Account record)
{
    if (recordvector::replace(m_records, record))
        emit updated(record);
}

void AccountTableModel::slotDelete(QByteArray rowID)
{
    if (recordvector::remove(m_records, rowID))
        emit removed(rowID);
}

void AccountTableModel::reset()
{
    m_records.clear();
    emit modelReset();
}

} // namespace haverlund::forexconnect

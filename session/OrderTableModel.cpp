#include "session/OrderTableModel.h"

#include "tables/RecordVector.h"

namespace haverlund::forexconnect {

OrderTableModel::OrderTableModel(QObject *parent)
    : QObject(parent)
{
}

int OrderTableModel::findByRowId(const QByteArray &rowId) const
{
    return recordvector::find(m_records, rowId);
}

void OrderTableModel::slotInsert(haverlund::forexconnect::Order record)
{
    // A row that is already there (the fill and an insert can overlap) is an update.
    if (recordvector::insertNew(m_records, record))
        emit inserted(record);
    else
        slotUpdate(record);
}

void OrderTableModel::slotUpdate(haverlund::forexconnect::Order record)
{
    if (recordvector::replace(m_records, record))
        emit updated(record);
}

void OrderTableModel::slotDelete(QByteArray rowID)
{
    if (recordvector::remove(m_records, rowID))
        emit removed(rowID);
}

void OrderTableModel::reset()
{
    m_records.clear();
    emit modelReset();
}

} // namespace haverlund::forexconnect

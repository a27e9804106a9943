#include "session/MessageTableModel.h"

#include "tables/RecordVector.h"

namespace haverlund::forexconnect {

MessageTableModel::MessageTableModel(QObject *parent)
    : QObject(parent)
{
}

int MessageTableModel::findByRowId(const QByteArray &rowId) const
{
    return recordvector::find(m_records, rowId);
}

void MessageTableModel::slotInsert(haverlund::forexconnect::Message record)
{
    // A row that is already there (the fill and an insert can overlap) is an update.
    if (recordvector::insertNew(m_records, record))
        emit inserted(record);
    else
        slotUpdate(record);
}

void MessageTableModel::slotUpdate(haverlund::forexconnect::Message record)
{
    if (recordvector::replace(m_records, record))
        emit updated(record);
}

void MessageTableModel::slotDelete(QByteArray rowID)
{
    if (recordvector::remove(m_records, rowID))
        emit removed(rowID);
}

void MessageTableModel::reset()
{
    m_records.clear();
    emit modelReset();
}

} // namespace haverlund::forexconnect

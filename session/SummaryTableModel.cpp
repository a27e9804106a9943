#include "session/SummaryTableModel.h"

#include "tables/RecordVector.h"

namespace haverlund::forexconnect {

SummaryTableModel::SummaryTableModel(QObject *parent)
    : QObject(parent)
{
}

int SummaryTableModel::findByRowId(const QByteArray &rowId) const
{
    return recordvector::find(m_records, rowId);
}

void SummaryTableModel::slotInsert(haverlund::forexconnect::Summary record)
{
    // A row that is already there (the fill and an insert can overlap) is an update.
    if (recordvector::insertNew(m_records, record))
        emit inserted(record);
    else
        slotUpdate(record);
}

void SummaryTableModel::slotUpdate(haverlund::forexconnect::Summary record)
{
    if (recordvector::replace(m_records, record))
        emit updated(record);
}

void SummaryTableModel::slotDelete(QByteArray rowID)
{
    if (recordvector::remove(m_records, rowID))
        emit removed(rowID);
}

void SummaryTableModel::reset()
{
    m_records.clear();
    emit modelReset();
}

} // namespace haverlund::forexconnect

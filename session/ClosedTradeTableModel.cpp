/*
 * Holds the closed trades in one vector and emits a signal when the recordvector helpers report a
 * change. Inserts, updates and deletes find their record by row id, and an insert of a known row
 * is passed on to the update path.
 */
#include "session/ClosedTradeTableModel.h"

#include "tables/RecordVector.h"

namespace haverlund::forexconnect {

ClosedTradeTableModel::ClosedTradeTableModel(QObject *parent)
    : QObject(parent)
{
}

int ClosedTradeTableModel::findByRowId(const QByteArray &rowId) const
{
    return recordvector::find(m_records, rowId);
}

void ClosedTradeTableModel::slotInsert(haverlund::forexconnect::ClosedTrade record)
{
    // A row that is already there (the fill and an insert can overlap) is an update.
    if (recordvector::insertNew(m_records, record))
        emit inserted(record);
    else
        slotUpdate(record);
}

void ClosedTradeTableModel::slotUpdate(haverlund::forexconnect::ClosedTrade record)
{
    if (recordvector::replace(m_records, record))
        emit updated(record);
}

// An unknown row id emits nothing, so views never hear of a removal they can't match.
void ClosedTradeTableModel::slotDelete(QByteArray rowID)
{
    if (recordvector::remove(m_records, rowID))
        emit removed(rowID);
}

void ClosedTradeTableModel::reset()
{
    m_records.clear();
    emit modelReset();
}

} // namespace haverlund::forexconnect

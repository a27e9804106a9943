#include "session/TradeTableModel.h"

#include "tables/RecordVector.h"

namespace haverlund::forexconnect {

TradeTableModel::TradeTableModel(QObject *parent)
    : QObject(parent)
{
}

int TradeTableModel::findByRowId(const QByteArray &rowId) const
{
    return recordvector::find(m_records, rowId);
}

void TradeTableModel::slotInsert(haverlund::forexconnect::Trade record)
{
    // A row that is already there (the fill and an insert can overlap) is an update.
    if (recordvector::insertNew(m_records, record))
        emit inserted(record);
    else
        slotUpdate(record);
}

void TradeTableModel::slotUpdate(haverlund::forexconnect::Trade record)
{
    if (recordvector::replace(m_records, record))
        emit updated(record);
}

void TradeTableModel::slotDelete(QByteArray rowID)
{
    if (recordvector::remove(m_records, rowID))
        emit removed(rowID);
}

void TradeTableModel::reset()
{
    m_records.clear();
    emit modelReset();
}

} // namespace haverlund::forexconnect

#include "session/TradeTableModel.h"

#include "session/RecordVector.h"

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
    const QByteArray &key = rowIdOf(record);
    const int at = recordvector::lowerBound(m_records, key);
    if (at < m_records.size() && rowIdOf(m_records.at(at)) == key) {
        slotUpdate(record);
        return;
    }
    m_records.insert(at, record);
    emit inserted(record);
}

void TradeTableModel::slotUpdate(haverlund::forexconnect::Trade record)
{
    const int at = recordvector::find(m_records, rowIdOf(record));
    if (at < 0)
        return;
    m_records[at] = record;
    emit updated(record);
}

void TradeTableModel::slotDelete(QByteArray rowID)
{
    const int at = recordvector::find(m_records, rowID);
    if (at < 0)
        return;
    m_records.remove(at);
    emit removed(rowID);
}

void TradeTableModel::reset()
{
    m_records.clear();
    emit modelReset();
}

} // namespace haverlund::forexconnect

#include "session/SummaryTableModel.h"

#include "session/RecordVector.h"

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
    const QByteArray &key = rowIdOf(record);
    const int at = recordvector::lowerBound(m_records, key);
    if (at < m_records.size() && rowIdOf(m_records.at(at)) == key) {
        slotUpdate(record);
        return;
    }
    m_records.insert(at, record);
    emit inserted(record);
}

void SummaryTableModel::slotUpdate(haverlund::forexconnect::Summary record)
{
    const int at = recordvector::find(m_records, rowIdOf(record));
    if (at < 0)
        return;
    m_records[at] = record;
    emit updated(record);
}

void SummaryTableModel::slotDelete(QByteArray rowID)
{
    const int at = recordvector::find(m_records, rowID);
    if (at < 0)
        return;
    m_records.remove(at);
    emit removed(rowID);
}

void SummaryTableModel::reset()
{
    m_records.clear();
    emit modelReset();
}

} // namespace haverlund::forexconnect

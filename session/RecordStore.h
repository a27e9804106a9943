#pragma once

#include "tables/RecordVector.h"

#include <QByteArray>
#include <QObject>
#include <QVector>

namespace haverlund::brokerconnect {

// What the seven record stores share: the program's copy of one broker table, records sorted
// by row id, one per row id. Not an item model; the table models mirror it through the
// store's signals (inserted, updated, removed, modelReset), which are emitted after the vector
// has changed. Each store declares its typed slots and signals and forwards the slots here.
// GUI thread only.
template <typename Store, typename R>
class RecordStore : public QObject
{
public:
    const QVector<R> &records() const { return m_records; }
    // Position of the record with that row id, or -1.
    int findByRowId(const QByteArray &rowId) const { return recordvector::find(m_records, rowId); }

protected:
    explicit RecordStore(QObject *parent) : QObject(parent) {}

    void insertRecord(const R &record)
    {
        // A row that is already there (the fill and an insert can overlap) is an update.
        if (recordvector::insertNew(m_records, record))
            emit store()->inserted(record);
        else
            updateRecord(record);
    }

    void updateRecord(const R &record)
    {
        if (recordvector::replace(m_records, record))
            emit store()->updated(record);
    }

    void deleteRecord(const QByteArray &rowId)
    {
        if (recordvector::remove(m_records, rowId))
            emit store()->removed(rowId);
    }

    void resetRecords()
    {
        m_records.clear();
        emit store()->modelReset();
    }

    QVector<R> m_records;

private:
    Store *store() { return static_cast<Store *>(this); }
};

} // namespace haverlund::brokerconnect

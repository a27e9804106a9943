/*
 * Holds summary rows by passing inserts, updates, deletes and resets on to the RecordStore base,
 * with signals to tell listeners of the changes. Q_OBJECT does not work in a class template, so
 * the slots and signals have to be declared in this concrete class.
 */
#pragma once

#include "session/RecordStore.h"
#include "tables/Summary.h"

namespace haverlund::brokerconnect {

// The program's copy of the broker's summary table (see RecordStore).
class SummaryTableModel : public RecordStore<SummaryTableModel, Summary>
{
    Q_OBJECT

public:
    explicit SummaryTableModel(QObject *parent = nullptr) : RecordStore(parent) {}

public slots:
    void slotInsert(haverlund::brokerconnect::Summary record) { insertRecord(record); }
    void slotUpdate(haverlund::brokerconnect::Summary record) { updateRecord(record); }
    void slotDelete(QByteArray rowID) { deleteRecord(rowID); }
    void reset() { resetRecords(); }

signals:
    void inserted(haverlund::brokerconnect::Summary record);
    void updated(haverlund::brokerconnect::Summary record);
    void removed(QByteArray rowID);
    void modelReset();
};

} // namespace haverlund::brokerconnect

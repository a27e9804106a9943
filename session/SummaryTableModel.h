#pragma once

#include "session/RecordStore.h"
#include "tables/Summary.h"

namespace haverlund::forexconnect {

// The program's copy of the broker's summary table (see RecordStore).
class SummaryTableModel : public RecordStore<SummaryTableModel, Summary>
{
    Q_OBJECT

public:
    explicit SummaryTableModel(QObject *parent = nullptr) : RecordStore(parent) {}

public slots:
    void slotInsert(haverlund::forexconnect::Summary record) { insertRecord(record); }
    void slotUpdate(haverlund::forexconnect::Summary record) { updateRecord(record); }
    void slotDelete(QByteArray rowID) { deleteRecord(rowID); }
    void reset() { resetRecords(); }

signals:
    void inserted(haverlund::forexconnect::Summary record);
    void updated(haverlund::forexconnect::Summary record);
    void removed(QByteArray rowID);
    void modelReset();
};

} // namespace haverlund::forexconnect

#pragma once

#include "session/RecordStore.h"
#include "tables/Trade.h"

namespace haverlund::forexconnect {

// The program's copy of the broker's trade table (see RecordStore).
class TradeTableModel : public RecordStore<TradeTableModel, Trade>
{
    Q_OBJECT

public:
    explicit TradeTableModel(QObject *parent = nullptr) : RecordStore(parent) {}

public slots:
    void slotInsert(haverlund::forexconnect::Trade record) { insertRecord(record); }
    void slotUpdate(haverlund::forexconnect::Trade record) { updateRecord(record); }
    void slotDelete(QByteArray rowID) { deleteRecord(rowID); }
    void reset() { resetRecords(); }

signals:
    void inserted(haverlund::forexconnect::Trade record);
    void updated(haverlund::forexconnect::Trade record);
    void removed(QByteArray rowID);
    void modelReset();
};

} // namespace haverlund::forexconnect

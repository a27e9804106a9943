#pragma once

#include "session/RecordStore.h"
#include "tables/ClosedTrade.h"

namespace haverlund::forexconnect {

// The program's copy of the broker's closedTrade table (see RecordStore).
class ClosedTradeTableModel : public RecordStore<ClosedTradeTableModel, ClosedTrade>
{
    Q_OBJECT

public:
    explicit ClosedTradeTableModel(QObject *parent = nullptr) : RecordStore(parent) {}

public slots:
    void slotInsert(haverlund::forexconnect::ClosedTrade record) { insertRecord(record); }
    void slotUpdate(haverlund::forexconnect::ClosedTrade record) { updateRecord(record); }
    void slotDelete(QByteArray rowID) { deleteRecord(rowID); }
    void reset() { resetRecords(); }

signals:
    void inserted(haverlund::forexconnect::ClosedTrade record);
    void updated(haverlund::forexconnect::ClosedTrade record);
    void removed(QByteArray rowID);
    void modelReset();
};

} // namespace haverlund::forexconnect

/*
 * Binds the generic record store to Trade and gives it a Qt interface, each slot handing its
 * argument to a store method. Slots and signals are declared here because moc does not support
 * Q_OBJECT in class templates.
 */
#pragma once

#include "session/RecordStore.h"
#include "tables/Trade.h"

namespace haverlund::brokerconnect {

// The program's copy of the broker's trade table (see RecordStore).
class TradeTableModel : public RecordStore<TradeTableModel, Trade>
{
    Q_OBJECT

public:
    explicit TradeTableModel(QObject *parent = nullptr) : RecordStore(parent) {}

public slots:
    void slotInsert(haverlund::brokerconnect::Trade record) { insertRecord(record); }
    void slotUpdate(haverlund::brokerconnect::Trade record) { updateRecord(record); }
    void slotDelete(QByteArray rowID) { deleteRecord(rowID); }
    void reset() { resetRecords(); }

signals:
    void inserted(haverlund::brokerconnect::Trade record);
    void updated(haverlund::brokerconnect::Trade record);
    void removed(QByteArray rowID);
    void modelReset();
};

} // namespace haverlund::brokerconnect

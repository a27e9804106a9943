/*
 * Gives the shared RecordStore logic its Qt face for Order records: each slot hands its argument
 * to an inherited method, and receivers such as OrdersMediator follow the signals. Those are
 * declared here because moc cannot process a class template.
 */
#pragma once

#include "session/RecordStore.h"
#include "tables/Order.h"

namespace haverlund::brokerconnect {

// The program's copy of the broker's order table (see RecordStore).
class OrderTableModel : public RecordStore<OrderTableModel, Order>
{
    Q_OBJECT

public:
    explicit OrderTableModel(QObject *parent = nullptr) : RecordStore(parent) {}

public slots:
    void slotInsert(haverlund::brokerconnect::Order record) { insertRecord(record); }
    void slotUpdate(haverlund::brokerconnect::Order record) { updateRecord(record); }
    void slotDelete(QByteArray rowID) { deleteRecord(rowID); }
    void reset() { resetRecords(); }

signals:
    void inserted(haverlund::brokerconnect::Order record);
    void updated(haverlund::brokerconnect::Order record);
    void removed(QByteArray rowID);
    void modelReset();
};

} // namespace haverlund::brokerconnect

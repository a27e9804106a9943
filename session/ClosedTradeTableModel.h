/*
 * Ties the shared RecordStore logic to closed trades. Callers reach the slots, which hand over to
 * the base's record methods, while the signals are declared here because moc does not support
 * Q_OBJECT in class templates.
 */
#pragma once

#include "session/RecordStore.h"
#include "tables/ClosedTrade.h"

namespace haverlund::brokerconnect {

// The program's copy of the broker's closedTrade table (see RecordStore).
class ClosedTradeTableModel : public RecordStore<ClosedTradeTableModel, ClosedTrade>
{
    Q_OBJECT

public:
    explicit ClosedTradeTableModel(QObject *parent = nullptr) : RecordStore(parent) {}

public slots:
    void slotInsert(haverlund::brokerconnect::ClosedTrade record) { insertRecord(record); }
    void slotUpdate(haverlund::brokerconnect::ClosedTrade record) { updateRecord(record); }
    void slotDelete(QByteArray rowID) { deleteRecord(rowID); }
    void reset() { resetRecords(); }

signals:
    // The types are spelled with their full namespace because string-based connections compare
    // signatures as text.
    void inserted(haverlund::brokerconnect::ClosedTrade record);
    void updated(haverlund::brokerconnect::ClosedTrade record);
    void removed(QByteArray rowID);
    void modelReset();
};

} // namespace haverlund::brokerconnect

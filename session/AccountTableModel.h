/*
 * Gives the shared record store its account type. The slots only forward to the base; they and the
 * signals are declared here because moc does not support Q_OBJECT in class templates.
 */
#pragma once

#include "session/RecordStore.h"
#include "tables/Account.h"

namespace haverlund::brokerconnect {

// The program's copy of the broker's account table (see RecordStore).
class AccountTableModel : public RecordStore<AccountTableModel, Account>
{
    Q_OBJECT

public:
    explicit AccountTableModel(QObject *parent = nullptr) : RecordStore(parent) {}

public slots:
    void slotInsert(haverlund::brokerconnect::Account record) { insertRecord(record); }
    void slotUpdate(haverlund::brokerconnect::Account record) { updateRecord(record); }
    void slotDelete(QByteArray rowID) { deleteRecord(rowID); }
    void reset() { resetRecords(); }

signals:
    // The full namespace matters to string-based connections, which compare parameter types as
    // written.
    void inserted(haverlund::brokerconnect::Account record);
    void updated(haverlund::brokerconnect::Account record);
    void removed(QByteArray rowID);
    void modelReset();
};

} // namespace haverlund::brokerconnect

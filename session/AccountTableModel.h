#pragma once

#include "session/RecordStore.h"
#include "tables/Account.h"

namespace haverlund::forexconnect {

// The program's copy of the broker's account table (see RecordStore).
class AccountTableModel : public RecordStore<AccountTableModel, Account>
{
    Q_OBJECT

public:
    explicit AccountTableModel(QObject *parent = nullptr) : RecordStore(parent) {}

public slots:
    void slotInsert(haverlund::forexconnect::Account record) { insertRecord(record); }
    void slotUpdate(haverlund::forexconnect::Account record) { updateRecord(record); }
    void slotDelete(QByteArray rowID) { deleteRecord(rowID); }
    void reset() { resetRecords(); }

signals:
    void inserted(haverlund::forexconnect::Account record);
    void updated(haverlund::forexconnect::Account record);
    void removed(QByteArray rowID);
    void modelReset();
};

} // namespace haverlund::forexconnect

#pragma once

#include "session/RecordStore.h"
#include "tables/Message.h"

namespace haverlund::forexconnect {

// The program's copy of the broker's message table (see RecordStore).
class MessageTableModel : public RecordStore<MessageTableModel, Message>
{
    Q_OBJECT

public:
    explicit MessageTableModel(QObject *parent = nullptr) : RecordStore(parent) {}

public slots:
    void slotInsert(haverlund::forexconnect::Message record) { insertRecord(record); }
    void slotUpdate(haverlund::forexconnect::Message record) { updateRecord(record); }
    void slotDelete(QByteArray rowID) { deleteRecord(rowID); }
    void reset() { resetRecords(); }

signals:
    void inserted(haverlund::forexconnect::Message record);
    void updated(haverlund::forexconnect::Message record);
    void removed(QByteArray rowID);
    void modelReset();
};

} // namespace haverlund::forexconnect

/*
 * Gives the shared RecordStore logic its Qt face for Message records: each slot hands its argument
 * to an inherited method. The slots and signals are declared in this class because moc cannot
 * process a class template, so the base cannot carry them.
 */
#pragma once

#include "session/RecordStore.h"
#include "tables/Message.h"

namespace haverlund::brokerconnect {

// The program's copy of the broker's message table (see RecordStore).
class MessageTableModel : public RecordStore<MessageTableModel, Message>
{
    Q_OBJECT

public:
    explicit MessageTableModel(QObject *parent = nullptr) : RecordStore(parent) {}

public slots:
    void slotInsert(haverlund::brokerconnect::Message record) { insertRecord(record); }
    void slotUpdate(haverlund::brokerconnect::Message record) { updateRecord(record); }
    void slotDelete(QByteArray rowID) { deleteRecord(rowID); }
    void reset() { resetRecords(); }

signals:
    void inserted(haverlund::brokerconnect::Message record);
    void updated(haverlund::brokerconnect::Message record);
    void removed(QByteArray rowID);
    void modelReset();
};

} // namespace haverlund::brokerconnect

#pragma once

#include "tables/Message.h"

#include <QObject>
#include <QVector>

namespace haverlund::forexconnect {

// The program's copy of the broker's message table: records sorted by row id,
// one per row id. Not an item model; the table models mirror it through the signals, which
// are emitted after the vector has changed. GUI thread only.
class MessageTableModel : public QObject
{
    Q_OBJECT

public:
    explicit MessageTableModel(QObject *parent = nullptr);

    const QVector<Message> &records() const { return m_records; }
    // Position of the record with that row id, or -1.
    int findByRowId(const QByteArray &rowId) const;

public slots:
    void slotInsert(haverlund::forexconnect::Message record);
    void slotUpdate(haverlund::forexconnect::Message record);
    void slotDelete(QByteArray rowID);
    void reset();

signals:
    void inserted(haverlund::forexconnect::Message record);
    void updated(haverlund::forexconnect::Message record);
    void removed(QByteArray rowID);
    void modelReset();

private:
    QVector<Message> m_records;
};

} // namespace haverlund::forexconnect

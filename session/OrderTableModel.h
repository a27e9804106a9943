#pragma once

#include "tables/Order.h"

#include <QObject>
#include <QVector>

namespace haverlund::forexconnect {

// The program's copy of the broker's order table: records sorted by row id,
// one per row id. Not an item model; the table models mirror it through the signals, which
// are emitted after the vector has changed. GUI thread only.
class OrderTableModel : public QObject
{
    Q_OBJECT

public:
    explicit OrderTableModel(QObject *parent = nullptr);

    const QVector<Order> &records() const { return m_records; }
    // Position of the record with that row id, or -1.
    int findByRowId(const QByteArray &rowId) const;

public slots:
    void slotInsert(haverlund::forexconnect::Order record);
    void slotUpdate(haverlund::forexconnect::Order record);
    void slotDelete(QByteArray rowID);
    void reset();

signals:
    void inserted(haverlund::forexconnect::Order record);
    void updated(haverlund::forexconnect::Order record);
    void removed(QByteArray rowID);
    void modelReset();

private:
    QVector<Order> m_records;
};

} // namespace haverlund::forexconnect

#pragma once

#include "tables/Trade.h"

#include <QObject>
#include <QVector>

namespace haverlund::forexconnect {

// The program's copy of the broker's trade table: records sorted by row id,
// one per row id. Not an item model; the table models mirror it through the signals, which
// are emitted after the vector has changed. GUI thread only.
class TradeTableModel : public QObject
{
    Q_OBJECT

public:
    explicit TradeTableModel(QObject *parent = nullptr);

    const QVector<Trade> &records() const { return m_records; }
    // Position of the record with that row id, or -1.
    int findByRowId(const QByteArray &rowId) const;

public slots:
    void slotInsert(haverlund::forexconnect::Trade record);
    void slotUpdate(haverlund::forexconnect::Trade record);
    void slotDelete(QByteArray rowID);
    void reset();

signals:
    void inserted(haverlund::forexconnect::Trade record);
    void updated(haverlund::forexconnect::Trade record);
    void removed(QByteArray rowID);
    void modelReset();

private:
    QVector<Trade> m_records;
};

} // namespace haverlund::forexconnect

#pragma once

#include "tables/ClosedTrade.h"

#include <QObject>
#include <QVector>

namespace haverlund::forexconnect {

// The program's copy of the broker's closedTrade table: records sorted by row id,
// one per row id. Not an item model; the table models mirror it through the signals, which
// are emitted after the vector has changed. GUI thread only.
class ClosedTradeTableModel : public QObject
{
    Q_OBJECT

public:
    explicit ClosedTradeTableModel(QObject *parent = nullptr);

    const QVector<ClosedTrade> &records() const { return m_records; }
    // Position of the record with that row id, or -1.
    int findByRowId(const QByteArray &rowId) const;

public slots:
    void slotInsert(haverlund::forexconnect::ClosedTrade record);
    void slotUpdate(haverlund::forexconnect::ClosedTrade record);
    void slotDelete(QByteArray rowID);
    void reset();

signals:
    void inserted(haverlund::forexconnect::ClosedTrade record);
    void updated(haverlund::forexconnect::ClosedTrade record);
    void removed(QByteArray rowID);
    void modelReset();

private:
    QVector<ClosedTrade> m_records;
};

} // namespace haverlund::forexconnect

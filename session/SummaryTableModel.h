#pragma once

#include "tables/Summary.h"

#include <QObject>
#include <QVector>

namespace haverlund::forexconnect {

// The program's copy of the broker's summary table: records sorted by row id,
// one per row id. Not an item model; the table models mirror it through the signals, which
// are emitted after the vector has changed. GUI thread only.
class SummaryTableModel : public QObject
{
    Q_OBJECT

public:
    explicit SummaryTableModel(QObject *parent = nullptr);

    const QVector<Summary> &records() const { return m_records; }
    // Position of the record with that row id, or -1.
    int findByRowId(const QByteArray &rowId) const;

public slots:
    void slotInsert(haverlund::forexconnect::Summary record);
    void slotUpdate(haverlund::forexconnect::Summary record);
    void slotDelete(QByteArray rowID);
    void reset();

signals:
    void inserted(haverlund::forexconnect::Summary record);
    void updated(haverlund::forexconnect::Summary record);
    void removed(QByteArray rowID);
    void modelReset();

private:
    QVector<Summary> m_records;
};

} // namespace haverlund::forexconnect

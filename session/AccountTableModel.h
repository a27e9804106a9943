#pragma once

#include "tables/Account.h"

#include <QObject>
#include <QVector>

namespace haverlund::forexconnect {

// The program's copy of the broker's account table: records sorted by row id,
// one per row id. Not an item model; the table models mirror it through the signals, which
// are emitted after the vector has changed. GUI thread only.
class AccountTableModel : public QObject
{
    Q_OBJECT

public:
    explicit AccountTableModel(QObject *parent = nullptr);

    const QVector<Account> &records() const { return m_records; }
    // Position of the record with that row id, or -1.
    int findByRowId(const QByteArray &rowId) const;

public slots:
    void slotInsert(haverlund::forexconnect::Account record);
    void slotUpdate(haverlund::forexconnect::Account record);
    void slotDelete(QByteArray rowID);
    void reset();

signals:
    void inserted(haverlund::forexconnect::Account record);
    void updated(haverlund::forexconnect::Account record);
    void removed(QByteArray rowID);
    void modelReset();

private:
    QVector<Account> m_records;
};

} // namespace haverlund::forexconnect

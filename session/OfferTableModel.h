#pragma once

#include "tables/Offer.h"

#include <QObject>

class IO2GOfferTableRow;
#include <QVector>

namespace haverlund::forexconnect {

// The program's copy of the broker's offer table: records sorted by row id,
// one per row id. Not an item model; the table models mirror it through the signals, which
// are emitted after the vector has changed. GUI thread only.
class OfferTableModel : public QObject
{
    Q_OBJECT

public:
    explicit OfferTableModel(QObject *parent = nullptr);

    const QVector<Offer> &records() const { return m_records; }
    // Position of the record with that row id, or -1.
    int findByRowId(const QByteArray &rowId) const;

    // Partial update of a stored offer: `changes` carries the values of a changed offers row
    // with a validity flag set for each value the row reported. Nothing happens for an offer
    // id that is not stored.
    void applyChanges(const QByteArray &rowID, const Offer &changes);
    // The same, read straight from a changed offers row (the table bridge's path).
    void updateFromRow(const QByteArray &rowID, IO2GOfferTableRow *row);

    // Linear walks from the start; the pointer is valid until the store next changes.
    const Offer *findByOfferId(const QByteArray &offerId) const;
    const Offer *findByInstrument(const QByteArray &instrument) const;

public slots:
    void slotInsert(haverlund::forexconnect::Offer record);
    void slotDelete(QByteArray rowID);
    void reset();

signals:
    void inserted(haverlund::forexconnect::Offer record);
    void updated(haverlund::forexconnect::Offer record);
    void removed(QByteArray rowID);
    void modelReset();

private:
    QVector<Offer> m_records;
};

} // namespace haverlund::forexconnect

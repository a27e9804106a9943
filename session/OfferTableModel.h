#pragma once

#include "session/RecordStore.h"
#include "tables/Offer.h"

class IBCOfferTableRow;

namespace haverlund::brokerconnect {

// The program's copy of the broker's offer table (see RecordStore), changed in part by the
// offers rows the broker sends.
class OfferTableModel : public RecordStore<OfferTableModel, Offer>
{
    Q_OBJECT

public:
    explicit OfferTableModel(QObject *parent = nullptr) : RecordStore(parent) {}

    // Partial update of a stored offer: `changes` carries the values of a changed offers row
    // with a validity flag set for each value the row reported. Nothing happens for an offer
    // id that is not stored.
    void applyChanges(const QByteArray &rowID, const Offer &changes);
    // The same, read straight from a changed offers row (the table bridge's path).
    void updateFromRow(const QByteArray &rowID, IBCOfferTableRow *row);

    // Linear walks from the start; the pointer is valid until the store next changes.
    const Offer *findByOfferId(const QByteArray &offerId) const;
    const Offer *findByInstrument(const QByteArray &instrument) const;

public slots:
    void slotInsert(haverlund::brokerconnect::Offer record) { insertRecord(record); }
    void slotDelete(QByteArray rowID) { deleteRecord(rowID); }
    void reset() { resetRecords(); }

signals:
    void inserted(haverlund::brokerconnect::Offer record);
    void updated(haverlund::brokerconnect::Offer record);
    void removed(QByteArray rowID);
    void modelReset();
};

} // namespace haverlund::brokerconnect

/*
 * Merges partial changes into stored offers and finds offers by id or instrument. Both update
 * paths change the stored offer in place and then emit the whole merged offer, so receivers never
 * have to combine a partial change themselves.
 */
#include "session/OfferTableModel.h"

#include "session/RecordConversions.h"

namespace haverlund::brokerconnect {

void OfferTableModel::applyChanges(const QByteArray &rowID, const Offer &changes)
{
    const int at = recordvector::find(m_records, rowID);
    if (at < 0)
        return;
    // A reference, not a copy: the merge has to reach the element in m_records.
    Offer &stored = m_records[at];
    applyOfferChanges(stored, changes);
    emit updated(stored);
}

void OfferTableModel::updateFromRow(const QByteArray &rowID, IBCOfferTableRow *row)
{
    const int at = recordvector::find(m_records, rowID);
    if (at < 0)
        return;
    Offer &stored = m_records[at];
    applyOfferChanges(stored, row);
    emit updated(stored);
}

const Offer *OfferTableModel::findByOfferId(const QByteArray &offerId) const
{
    for (const Offer &offer : m_records) {
        if (offer.offerId == offerId)
            return &offer;
    }
    return nullptr;
}

const Offer *OfferTableModel::findByInstrument(const QByteArray &instrument) const
{
    for (const Offer &offer : m_records) {
        if (offer.instrument == instrument)
            return &offer;
    }
    return nullptr;
}

} // namespace haverlund::brokerconnect

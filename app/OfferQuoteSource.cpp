/*
 * Answers the quote bar's questions by passing them to the trading tables or the broker session,
 * with a fixed answer when the pointer needed is null: no model, an invalid index, 4 digits, or an
 * unsupported interval.
 */
#include "app/OfferQuoteSource.h"

#include "session/QBrokerConnect.h"
#include "tables/OfferTableProxyModel.h"
#include "tables/TableSession.h"

OfferQuoteSource::OfferQuoteSource(TableSession *tables, QBrokerConnect *session)
    : m_tables(tables), m_session(session)
{
}

QAbstractItemModel *OfferQuoteSource::offerModel() const
{
    return m_tables ? m_tables->offerTableModel() : nullptr;
}

QPersistentModelIndex OfferQuoteSource::findRowByInstrument(const QString &instrument) const
{
    // The model is tested as well as the tables, so a missing one gives an invalid index.
    OfferTableProxyModel *offers = m_tables ? m_tables->offerTableModel() : nullptr;
    return offers ? offers->findRowByInstrument(instrument) : QPersistentModelIndex();
}

int OfferQuoteSource::displayDigits(const QModelIndex &row) const
{
    OfferTableProxyModel *offers = m_tables ? m_tables->offerTableModel() : nullptr;
    return offers ? offers->displayDigits(row) : 4;
}

bool OfferQuoteSource::isTimeframeSupported(const QString &interval) const
{
    return m_session && m_session->isTimeframeSupported(interval);
}

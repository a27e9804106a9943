#pragma once

#include "app/QuoteSource.h"

class QBrokerConnect;
class TableSession;

// The quote bar's view of the broker's offers: the offers model of the trading tables, and
// the interval list of the session.
class OfferQuoteSource : public QuoteSource
{
public:
    OfferQuoteSource(TableSession *tables, QBrokerConnect *session);

    QAbstractItemModel *offerModel() const override;
    QPersistentModelIndex findRowByInstrument(const QString &instrument) const override;
    int displayDigits(const QModelIndex &row) const override;
    bool isTimeframeSupported(const QString &interval) const override;

private:
    TableSession *m_tables;
    QBrokerConnect *m_session;
};

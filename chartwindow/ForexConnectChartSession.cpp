/*
 * Answers the charts' questions from the broker session and passes on its tablesLoaded signal; the
 * session must not be null and must outlive this object, which keeps a plain pointer to it.
 */
#include "chartwindow/ForexConnectChartSession.h"

#include "session/QForexConnect.h"
#include "tables/OfferTableProxyModel.h"

#include <QSortFilterProxyModel>

ForexConnectChartSession::ForexConnectChartSession(QForexConnect *session, QObject *parent)
    : ChartSession(parent), m_session(session)
{
    connect(session, &QForexConnect::tablesLoaded, this, &ChartSession::tablesLoaded);
}

QAbstractItemModel *ForexConnectChartSession::sortedOffers() const
{
    return m_session->sortedOfferTableModel();
}

bool ForexConnectChartSession::areTablesLoaded() const
{
    return m_session->areTablesLoaded();
}

bool ForexConnectChartSession::isValidInstrument(const QString &symbol) const
{
    OfferTableProxyModel *offers = m_session->offerTableModel();
    // Without an offer table no instrument counts as valid.
    return offers && offers->isValidInstrument(symbol);
}

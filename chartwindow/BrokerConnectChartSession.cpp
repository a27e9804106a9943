/*
 * Passes the chart's questions on to the broker session and re-emits its tablesLoaded signal as
 * the chart session's own, so a chart needs to listen to one object only.
 */
#include "chartwindow/BrokerConnectChartSession.h"

#include "session/QBrokerConnect.h"
#include "tables/OfferTableProxyModel.h"

#include <QSortFilterProxyModel>

BrokerConnectChartSession::BrokerConnectChartSession(QBrokerConnect *session, QObject *parent)
    : ChartSession(parent), m_session(session)
{
    connect(session, &QBrokerConnect::tablesLoaded, this, &ChartSession::tablesLoaded);
}

QAbstractItemModel *BrokerConnectChartSession::sortedOffers() const
{
    return m_session->sortedOfferTableModel();
}

bool BrokerConnectChartSession::areTablesLoaded() const
{
    return m_session->areTablesLoaded();
}

bool BrokerConnectChartSession::isValidInstrument(const QString &symbol) const
{
    // An instrument counts as invalid while the session gives no offer table.
    OfferTableProxyModel *offers = m_session->offerTableModel();
    return offers && offers->isValidInstrument(symbol);
}

#pragma once

#include <QDateTime>
#include <QString>

class QObject;
class AccountTableProxyModel;
class ClosedTradeTableProxyModel;
class MessageTableProxyModel;
class OfferTableProxyModel;
class OrderTableProxyModel;
class SummaryTableProxyModel;
class TradeTableProxyModel;
class TradeCommands;

// What the trading tables need of the broker session facade. The facade implements it; the
// panes, the watch list and the offers model reach the session only through it, so they
// work (and test) without the broker SDK.
//
// sessionObject() emits, by these names (string-based connections):
//   tablesLoaded()
//   updateSessionStatusChanged(hvdata::session::SessionState)
//   historicalOfferChanged(HistoricalOffer*)   (optional)
// dailyOpenSource() emits dailyOpenUpdated(QString instrument, double open) for each
// requestDailyOpen.
class TableSession
{
public:
    virtual ~TableSession() = default;

    virtual QObject *sessionObject() = 0;
    virtual bool areTablesLoaded() const = 0;
    virtual bool isConnected() const = 0;
    virtual QDateTime serverTime() const = 0;

    virtual AccountTableProxyModel *accountTableModel() const = 0;
    virtual ClosedTradeTableProxyModel *closedTradeTableModel() const = 0;
    virtual MessageTableProxyModel *messageTableModel() const = 0;
    virtual OfferTableProxyModel *offerTableModel() const = 0;
    virtual OrderTableProxyModel *orderTableModel() const = 0;
    virtual SummaryTableProxyModel *summaryTableModel() const = 0;
    virtual TradeTableProxyModel *tradeTableModel() const = 0;

    // Null when the session has no trade manager yet: commands then do nothing.
    virtual TradeCommands *tradeCommands() const = 0;

    // The daily opens of the offers model: null when there is no source yet.
    virtual QObject *dailyOpenSource() const = 0;
    virtual void requestDailyOpen(const QString &instrument) = 0;
};

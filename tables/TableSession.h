#pragma once

#include "marketdata/SessionState.h"

#include <QDateTime>
#include <QObject>
#include <QString>

class AccountTableProxyModel;
class ClosedTradeTableProxyModel;
class DailyOpenSource;
class HistoricalOffer;
class MessageTableProxyModel;
class OfferTableProxyModel;
class OrderTableProxyModel;
class SummaryTableProxyModel;
class TradeTableProxyModel;
class TradeCommands;

// What the trading tables need of the broker session facade. The facade derives from it; the
// panes, the watch list and the offers model reach the session only through it, so they
// work (and test) without the broker SDK.
class TableSession : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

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

    // The daily opens of the offers model: null when there is no source yet (announced
    // with historicalOfferChanged). requestDailyOpen answers through its dailyOpenUpdated.
    virtual DailyOpenSource *dailyOpenSource() const = 0;
    virtual void requestDailyOpen(const QString &instrument) = 0;

signals:
    void tablesLoaded();
    void updateSessionStatusChanged(hvdata::session::SessionState status);
    void historicalOfferChanged(HistoricalOffer *offer);
};

#pragma once

#include "session/SdkMetaTypes.h"
#include "tables/TradingTypes.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <map>
#include <set>

class OrderRequestManager;
class QBrokerConnect;

// The position and order commands of the table menus, the summary pane and scripts: close
// positions (one, part of one, by instrument, by side, all), delete entry orders, move a
// position's stop or limit, flatten everything. Reads the SDK's live tables to find the rows
// it needs; sends through the order requests, so answers and failures reach the user through
// the facade's order signals. Every command runs at once, without confirmation.
//
// Row arguments are SDK rows the caller owns; rows returned by the find slots carry a
// reference the caller releases. GUI thread only.
class TradeManager : public QObject
{
    Q_OBJECT

public:
    // account id -> offer id -> sides ("B"/"S") of the positions to close.
    using CloseNetPositionsRequestData = std::map<QByteArray, std::map<QByteArray, std::set<QByteArray>>>;

    // The facade is both the session worked on and the parent.
    explicit TradeManager(QBrokerConnect *brokerConnect);
    ~TradeManager() override;

    // The order requests sent through: the one given, else the facade's.
    OrderRequestManager *orderRequestManager() const;
    void setOrderRequestManager(OrderRequestManager *manager);

    // One batch of net-quantity closes, a child per account, offer and side, in map order;
    // null when the factory refuses it (its last error tells why).
    static BCPtr<IBCRequest> createCloseNetPositionsRequest(IBCRequestFactory *factory,
                                                              const CloseNetPositionsRequestData &data);

public slots:
    // By trade id: false, with an error record in the log, when there is no such position.
    bool closeTrade(QByteArray tradeId, int amount = 0);
    void closeTrade(IBCTradeTableRow *trade, int amount = 0);
    void closeTradePartial(IBCTradeTableRow *trade, double percent);
    bool closeTradePartial(QByteArray tradeId, double percent);
    void closeAllTrades();
    void closeAllTradesByOfferId(QByteArray offerId);
    void closeAllTradesByTypeOfferId(QByteArray offerId, hvdata::trading::BuySell buySell);

    void deleteOrder(IBCOrderTableRow *order);
    void deleteOrder(QByteArray orderId, QByteArray accountId);
    void deleteAllOrders();
    void deleteAllOrdersOfferId(QByteArray offerId);
    void deleteAllOrdersSymbol(QByteArray symbol);
    void flattenEverything();

    void breakEvenStop(IBCTradeTableRow *trade);
    void moveStopFromMarketInPips(IBCTradeTableRow *trade, double pips);
    void moveStopFromEntryInPips(IBCTradeTableRow *trade, double pips);
    void moveLimitFromMarketInPips(IBCTradeTableRow *trade, double pips);
    void moveLimitFromEntryInPips(IBCTradeTableRow *trade, double pips);
    void moveStopLimitOrderRate(IBCTradeTableRow *trade, double rate, QByteArray orderType);
    // The same by trade id; false (logged) when there is no such position.
    bool breakEvenStop(QByteArray tradeId);
    bool moveStopFromMarketInPips(QByteArray tradeId, double pips);
    bool moveStopFromEntryInPips(QByteArray tradeId, double pips);
    bool moveLimitFromMarketInPips(QByteArray tradeId, double pips);
    bool moveLimitFromEntryInPips(QByteArray tradeId, double pips);
    bool moveStopLimitOrderRate(QByteArray tradeId, double rate, QByteArray orderType);

    IBCAccountTableRow *findAccountTableRow(QByteArray accountId);
    IBCOfferTableRow *findOfferTableRow(QByteArray offerId);
    IBCOrderTableRow *findOrderTableRowByTradeId(QByteArray tradeId, QByteArray orderType);
    IBCTradeTableRow *findTradeTableRow(QByteArray tradeId);
    bool isStopLimitOrder(IBCOrderRow *order);

private:
    enum PipMove { StopFromMarket, StopFromEntry, LimitFromMarket, LimitFromEntry };

    IBCTable *table(BCTable type) const;
    void closeNetPositions(const QString &operation, const CloseNetPositionsRequestData &data);
    void deleteEntryOrders(const QByteArray *offerId);
    void movePips(IBCTradeTableRow *trade, PipMove move, double pips);
    template <class F>
    bool withTrade(const QByteArray &tradeId, F &&command);
    void logError(const QString &source, const QString &message) const;

    QBrokerConnect *m_brokerConnect;
    QPointer<OrderRequestManager> m_requests;
};

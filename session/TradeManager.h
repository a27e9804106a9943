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
class QForexConnect;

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
    explicit TradeManager(QForexConnect *forexConnect);
    ~TradeManager() override;

    // The order requests sent through: the one given, else the facade's.
    OrderRequestManager *orderRequestManager() const;
    void setOrderRequestManager(OrderRequestManager *manager);

    // One batch of net-quantity closes, a child per account, offer and side, in map order;
    // null when the factory refuses it (its last error tells why).
    static O2G2Ptr<IO2GRequest> createCloseNetPositionsRequest(IO2GRequestFactory *factory,
                                                              const CloseNetPositionsRequestData &data);

public slots:
    // By trade id: false, with an error record in the log, when there is no such position.
    bool closeTrade(QByteArray tradeId, int amount = 0);
    void closeTrade(IO2GTradeTableRow *trade, int amount = 0);
    void closeTradePartial(IO2GTradeTableRow *trade, double percent);
    bool closeTradePartial(QByteArray tradeId, double percent);
    void closeAllTrades();
    void closeAllTradesByOfferId(QByteArray offerId);
    void closeAllTradesByTypeOfferId(QByteArray offerId, hvdata::trading::BuySell buySell);

    void deleteOrder(IO2GOrderTableRow *order);
    void deleteOrder(QByteArray orderId, QByteArray accountId);
    void deleteAllOrders();
    void deleteAllOrdersOfferId(QByteArray offerId);
    void deleteAllOrdersSymbol(QByteArray symbol);
    void flattenEverything();

    void breakEvenStop(IO2GTradeTableRow *trade);
    void moveStopFromMarketInPips(IO2GTradeTableRow *trade, double pips);
    void moveStopFromEntryInPips(IO2GTradeTableRow *trade, double pips);
    void moveLimitFromMarketInPips(IO2GTradeTableRow *trade, double pips);
    void moveLimitFromEntryInPips(IO2GTradeTableRow *trade, double pips);
    void moveStopLimitOrderRate(IO2GTradeTableRow *trade, double rate, QByteArray orderType);
    // The same by trade id; false (logged) when there is no such position.
    bool breakEvenStop(QByteArray tradeId);
    bool moveStopFromMarketInPips(QByteArray tradeId, double pips);
    bool moveStopFromEntryInPips(QByteArray tradeId, double pips);
    bool moveLimitFromMarketInPips(QByteArray tradeId, double pips);
    bool moveLimitFromEntryInPips(QByteArray tradeId, double pips);
    bool moveStopLimitOrderRate(QByteArray tradeId, double rate, QByteArray orderType);

    IO2GAccountTableRow *findAccountTableRow(QByteArray accountId);
    IO2GOfferTableRow *findOfferTableRow(QByteArray offerId);
    IO2GOrderTableRow *findOrderTableRowByTradeId(QByteArray tradeId, QByteArray orderType);
    IO2GTradeTableRow *findTradeTableRow(QByteArray tradeId);
    bool isStopLimitOrder(IO2GOrderRow *order);

private:
    enum PipMove { StopFromMarket, StopFromEntry, LimitFromMarket, LimitFromEntry };

    IO2GTable *table(O2GTable type) const;
    void closeNetPositions(const QString &operation, const CloseNetPositionsRequestData &data);
    void deleteEntryOrders(const QByteArray *offerId);
    void movePips(IO2GTradeTableRow *trade, PipMove move, double pips);
    template <class F>
    bool withTrade(const QByteArray &tradeId, F &&command);
    void logError(const QString &source, const QString &message) const;

    QForexConnect *m_forexConnect;
    QPointer<OrderRequestManager> m_requests;
};

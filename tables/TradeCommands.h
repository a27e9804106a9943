#pragma once

#include <QByteArray>

// The position and order commands that the trading tables give. The session's trade
// manager carries them out; the tables only know this narrow face of it, so they build and
// test without a broker session. Every command is sent at once; the outcome reaches the
// user through the session's order signals.
class TradeCommands
{
public:
    virtual ~TradeCommands() = default;

    // The commands that name a trade do nothing and return false when the broker's trades
    // table has no such trade (any more).
    virtual bool closeTrade(const QByteArray &tradeId, int amount) = 0;
    virtual bool closeTradePartial(const QByteArray &tradeId, double percent) = 0;
    virtual bool breakEvenStop(const QByteArray &tradeId) = 0;
    virtual bool moveStopFromEntryInPips(const QByteArray &tradeId, double pips) = 0;
    virtual bool moveLimitFromEntryInPips(const QByteArray &tradeId, double pips) = 0;
    // Sets the trade's stop ("S") or limit ("L") order to rate, creating it when missing.
    virtual bool moveStopLimitOrderRate(const QByteArray &tradeId, double rate, const QByteArray &orderType) = 0;

    virtual void closeAllTradesByOfferId(const QByteArray &offerId) = 0;
    // buySell: 1 the buy trades, any other value the sell trades.
    virtual void closeAllTradesByTypeOfferId(const QByteArray &offerId, int buySell) = 0;

    virtual void deleteOrder(const QByteArray &orderId, const QByteArray &accountId) = 0;
    virtual void deleteAllOrders() = 0;
    virtual void deleteAllOrdersOfferId(const QByteArray &offerId) = 0;
    virtual void flattenEverything() = 0;
};

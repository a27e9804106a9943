/*
 * Adapts TradeManager to the TradeCommands interface, so code holding that interface can trade
 * without knowing the manager. The manager may be given at construction or later, and can be
 * replaced at any time.
 */
#pragma once

#include "session/TradeManager.h"
#include "tables/TradeCommands.h"

#include <QPointer>

// The tables' trade commands carried out by the session's trade manager.
class TradeManagerCommands : public TradeCommands
{
public:
    explicit TradeManagerCommands(TradeManager *manager = nullptr);

    TradeManager *tradeManager() const { return m_manager; }
    // Ownership stays with the caller; null detaches the manager and makes the commands do
    // nothing.
    void setTradeManager(TradeManager *manager) { m_manager = manager; }

    bool closeTrade(const QByteArray &tradeId, int amount) override;
    bool closeTradePartial(const QByteArray &tradeId, double percent) override;
    bool breakEvenStop(const QByteArray &tradeId) override;
    bool moveStopFromEntryInPips(const QByteArray &tradeId, double pips) override;
    bool moveLimitFromEntryInPips(const QByteArray &tradeId, double pips) override;
    bool moveStopLimitOrderRate(const QByteArray &tradeId, double rate, const QByteArray &orderType) override;
    void closeAllTradesByOfferId(const QByteArray &offerId) override;
    void closeAllTradesByTypeOfferId(const QByteArray &offerId, int buySell) override;
    void deleteOrder(const QByteArray &orderId, const QByteArray &accountId) override;
    void deleteAllOrders() override;
    void deleteAllOrdersOfferId(const QByteArray &offerId) override;
    void flattenEverything() override;

private:
    // QPointer turns null when the manager is destroyed, which is what the null test in each
    // command relies on.
    QPointer<TradeManager> m_manager;
};

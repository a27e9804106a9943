/*
 * Carries out the table trade commands by forwarding each one to the TradeManager behind
 * m_manager. Commands that name a position by trade id return the manager's bool, while bulk
 * closes and order deletions return nothing. With no manager set, or after it has been destroyed,
 * the first kind yields false and the second does nothing.
 */
#include "session/TradeManagerCommands.h"

#include "session/TradeManager.h"

TradeManagerCommands::TradeManagerCommands(TradeManager *manager)
    : m_manager(manager)
{
}

bool TradeManagerCommands::closeTrade(const QByteArray &tradeId, int amount)
{
    // The null test short-circuits, so false means either that there is no manager or that it
    // reported no such position. Passing an id selects the manager's bool overload; the
    // row-pointer overload returns void.
    return m_manager && m_manager->closeTrade(tradeId, amount);
}

bool TradeManagerCommands::closeTradePartial(const QByteArray &tradeId, double percent)
{
    return m_manager && m_manager->closeTradePartial(tradeId, percent);
}

bool TradeManagerCommands::breakEvenStop(const QByteArray &tradeId)
{
    return m_manager && m_manager->breakEvenStop(tradeId);
}

bool TradeManagerCommands::moveStopFromEntryInPips(const QByteArray &tradeId, double pips)
{
    return m_manager && m_manager->moveStopFromEntryInPips(tradeId, pips);
}

bool TradeManagerCommands::moveLimitFromEntryInPips(const QByteArray &tradeId, double pips)
{
    return m_manager && m_manager->moveLimitFromEntryInPips(tradeId, pips);
}

bool TradeManagerCommands::moveStopLimitOrderRate(const QByteArray &tradeId, double rate, const QByteArray &orderType)
{
    return m_manager && m_manager->moveStopLimitOrderRate(tradeId, rate, orderType);
}

void TradeManagerCommands::closeAllTradesByOfferId(const QByteArray &offerId)
{
    if (m_manager)
        m_manager->closeAllTradesByOfferId(offerId);
}

void TradeManagerCommands::closeAllTradesByTypeOfferId(const QByteArray &offerId, int buySell)
{
    // The interface carries the side as a plain int, turned into the enum here. Only the value of
    // Buy selects buy positions; every other value selects sell.
    if (m_manager)
        m_manager->closeAllTradesByTypeOfferId(offerId, buySell == hvdata::trading::Buy ? hvdata::trading::Buy
                                                                                        : hvdata::trading::Sell);
}

void TradeManagerCommands::deleteOrder(const QByteArray &orderId, const QByteArray &accountId)
{
    if (m_manager)
        m_manager->deleteOrder(orderId, accountId);
}

void TradeManagerCommands::deleteAllOrders()
{
    if (m_manager)
        m_manager->deleteAllOrders();
}

void TradeManagerCommands::deleteAllOrdersOfferId(const QByteArray &offerId)
{
    if (m_manager)
        m_manager->deleteAllOrdersOfferId(offerId);
}

void TradeManagerCommands::flattenEverything()
{
    // Takes effect at once, since the manager asks for no confirmation; a caller that wants one
    // must ask before calling.
    if (m_manager)
        m_manager->flattenEverything();
}

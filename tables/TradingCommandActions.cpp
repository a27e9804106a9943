/*
 * Builds menu actions and carries out menu choices as calls on the session's TradeCommands. The
 * builders for closing trades store what their slot will need in the action, and the slots read it
 * back from the action that fired, so a slot works only while that signal is being delivered.
 * moveFromMarket and moveFromEntry hold the shared part of the stop and limit moves: the first
 * looks up the trade and its offer and sends a finished rate, the second passes the pips on.
 * Without a session or its commands object a choice does nothing.
 */
#include "tables/TradingCommandActions.h"

#include "tables/RecordVector.h"
#include "tables/TradingTypes.h"
#include "tables/OfferTableProxyModel.h"
#include "tables/TableSession.h"
#include "tables/TradeCommands.h"
#include "tables/TradeTableProxyModel.h"

#include <QAction>

using namespace haverlund::brokerconnect;

TradingCommandActions::TradingCommandActions(TableSession *session, QObject *parent)
    : QObject(parent)
    , m_session(session)
{
}

QAction *TradingCommandActions::triggeringAction() const
{
    // sender() is null outside a slot run by a signal, and the cast gives null for a sender that
    // is no QAction; the slots return on null in both cases.
    return qobject_cast<QAction *>(sender());
}

TradeCommands *TradingCommandActions::commands() const
{
    // Asked for at each use and not stored, so a choice works with what the session holds at that
    // moment; null makes the callers do nothing.
    return m_session ? m_session->tradeCommands() : nullptr;
}

double TradingCommandActions::marketPrice(bool isBuy, double bid, double ask)
{
    return isBuy ? bid : ask;
}

double TradingCommandActions::stopRate(bool isBuy, double reference, double pips, double pointSize)
{
    // With a reference of 1.1000, a point size of 0.0001 and -20 pips, a buy gives 1.1000 - 0.0020
    // = 1.0980 and a sell 1.1020.
    return isBuy ? reference + pips * pointSize : reference - pips * pointSize;
}

double TradingCommandActions::limitRate(bool isBuy, double reference, double pips, double pointSize)
{
    // The signs are the reverse of stopRate: the same -20 pips from 1.1000 give a buy 1.1020 and a
    // sell 1.0980.
    return isBuy ? reference - pips * pointSize : reference + pips * pointSize;
}

QAction *TradingCommandActions::closeAllTradesAction(const QString &instrument, const QString &offerId,
                                                     QObject *parent)
{
    // Callers must allow for null: there is no entry when both the name and the id are empty.
    if (instrument.isEmpty() && offerId.isEmpty())
        return nullptr;
    auto *action = new QAction(tr("Close All %1 Trades").arg(instrument), parent);
    action->setData(offerId);
    connect(action, &QAction::triggered, this, &TradingCommandActions::closeAllTradesByOfferId);
    return action;
}

QAction *TradingCommandActions::closeAllTradesBySideAction(const QString &instrument, const QString &offerId,
                                                           int buySell, QObject *parent)
{
    if (instrument.isEmpty() && offerId.isEmpty())
        return nullptr;
    auto *action = new QAction(buySell == 1 ? tr("Close All %1 Long").arg(instrument)
                                            : tr("Close All %1 Short").arg(instrument),
                               parent);
    action->setData(offerId);
    hvdata::trading::registerTradingMetaTypes();
    // Stored as the BuySell enum, which closeAllTradesByTypeOfferId recognises by its type; any
    // number other than 1 becomes Sell.
    action->setProperty("buySell", QVariant::fromValue(buySell == hvdata::trading::Buy ? hvdata::trading::Buy
                                                                                        : hvdata::trading::Sell));
    connect(action, &QAction::triggered, this, &TradingCommandActions::closeAllTradesByTypeOfferId);
    return action;
}

QAction *TradingCommandActions::flattenEverythingAction(QObject *parent)
{
    auto *action = new QAction(tr("Flatten Everything"), parent);
    // Needs no parameters, so the sending action is not asked for; with this object as context the
    // connection ends when it is destroyed.
    connect(action, &QAction::triggered, this, [this] {
        if (TradeCommands *c = commands())
            c->flattenEverything();
    });
    return action;
}

void TradingCommandActions::closeTrade()
{
    QAction *action = triggeringAction();
    TradeCommands *c = commands();
    if (!action || !c)
        return;
    const QByteArray tradeId = action->property("tradeId").toByteArray();
    if (!tradeId.isEmpty())
        c->closeTrade(tradeId, 0);
}

void TradingCommandActions::closeTradePartial()
{
    QAction *action = triggeringAction();
    TradeCommands *c = commands();
    if (!action || !c)
        return;
    const QByteArray tradeId = action->property("tradeId").toByteArray();
    bool ok = false;
    // ok is false for a missing or non-numeric percent, which would otherwise read as 0.
    const double percent = action->property("percent").toDouble(&ok);
    if (!tradeId.isEmpty() && ok)
        c->closeTradePartial(tradeId, percent);
}

void TradingCommandActions::closeAllTradesByOfferId()
{
    QAction *action = triggeringAction();
    TradeCommands *c = commands();
    if (!action || !c)
        return;
    const QByteArray offerId = action->data().toString().toUtf8();
    if (!offerId.isEmpty())
        c->closeAllTradesByOfferId(offerId);
}

void TradingCommandActions::closeAllTradesByTypeOfferId()
{
    QAction *action = triggeringAction();
    TradeCommands *c = commands();
    if (!action || !c)
        return;
    const QByteArray offerId = action->data().toString().toUtf8();
    const QVariant side = action->property("buySell");
    bool ok = false;
    // The side may come as the enum that closeAllTradesBySideAction stores or as a plain number;
    // ok is set only on the second path, so the type is tested again below.
    int buySell = side.userType() == qMetaTypeId<hvdata::trading::BuySell>()
        ? int(side.value<hvdata::trading::BuySell>()) : side.toInt(&ok);
    if (side.userType() != qMetaTypeId<hvdata::trading::BuySell>() && !ok)
        buySell = 0;
    if (!offerId.isEmpty())
        c->closeAllTradesByTypeOfferId(offerId, buySell);
}

void TradingCommandActions::breakEvenStop()
{
    QAction *action = triggeringAction();
    TradeCommands *c = commands();
    if (!action || !c)
        return;
    const QByteArray tradeId = action->property("tradeId").toByteArray();
    if (!tradeId.isEmpty())
        c->breakEvenStop(tradeId);
}

void TradingCommandActions::moveFromMarket(const QByteArray &orderType)
{
    QAction *action = triggeringAction();
    TradeCommands *c = commands();
    if (!action || !c || !m_session)
        return;
    const QByteArray tradeId = action->property("tradeId").toByteArray();
    bool ok = false;
    const double pips = action->property("pips").toDouble(&ok);
    // A missing pips property must not pass as 0, which would put the order at the market price
    // itself.
    if (tradeId.isEmpty() || !ok)
        return;
    // The rate is worked out here from the same price the menu labels show, so the order
    // carries the rate the user chose.
    const TradeTableProxyModel *trades = m_session->tradeTableModel();
    const OfferTableProxyModel *offers = m_session->offerTableModel();
    if (!trades || !offers)
        return;
    const int tradeRow = recordvector::find(trades->records(), tradeId);
    if (tradeRow < 0)
        return;
    // This Trade is the table's record, with an offerId and a side code; hvdata::trading::Trade
    // has neither.
    const Trade &trade = trades->records().at(tradeRow);
    const Offer *offer = nullptr;
    for (const Offer &candidate : offers->records()) {
        if (candidate.offerId == trade.offerId) {
            offer = &candidate;
            break;
        }
    }
    // Pips become a price distance only through a positive point size: 0 would drop the distance
    // and a negative size would reverse it.
    if (!offer || offer->pointSize <= 0)
        return;
    const bool isBuy = trade.buySell == "B";
    const double market = marketPrice(isBuy, offer->bid, offer->ask);
    // Only "S" selects the stop formula; moveLimitFromMarket passes "L" and gets the other.
    const double rate = orderType == "S" ? stopRate(isBuy, market, pips, offer->pointSize)
                                         : limitRate(isBuy, market, pips, offer->pointSize);
    c->moveStopLimitOrderRate(tradeId, rate, orderType);
}

void TradingCommandActions::moveStopFromMarket()
{
    moveFromMarket("S");
}

void TradingCommandActions::moveLimitFromMarket()
{
    moveFromMarket("L");
}

// The two entry moves differ only in the TradeCommands method they call, so that method is the
// parameter; the open rate is not looked up here.
void TradingCommandActions::moveFromEntry(bool (TradeCommands::*move)(const QByteArray &, double))
{
    QAction *action = triggeringAction();
    TradeCommands *c = commands();
    if (!action || !c)
        return;
    const QByteArray tradeId = action->property("tradeId").toByteArray();
    bool ok = false;
    const double pips = action->property("pips").toDouble(&ok);
    if (!tradeId.isEmpty() && ok)
        (c->*move)(tradeId, pips);
}

void TradingCommandActions::moveStopFromEntry()
{
    moveFromEntry(&TradeCommands::moveStopFromEntryInPips);
}

void TradingCommandActions::moveLimitFromEntry()
{
    moveFromEntry(&TradeCommands::moveLimitFromEntryInPips);
}

void TradingCommandActions::deleteOrder()
{
    QAction *action = triggeringAction();
    TradeCommands *c = commands();
    if (!action || !c)
        return;
    const QByteArray orderId = action->property("orderId").toByteArray();
    const QByteArray accountId = action->property("accountId").toByteArray();
    if (!orderId.isEmpty() && !accountId.isEmpty())
        c->deleteOrder(orderId, accountId);
}

void TradingCommandActions::deleteAllOrdersOfferId()
{
    QAction *action = triggeringAction();
    TradeCommands *c = commands();
    if (!action || !c)
        return;
    const QByteArray offerId = action->data().toString().toUtf8();
    if (!offerId.isEmpty())
        c->deleteAllOrdersOfferId(offerId);
}

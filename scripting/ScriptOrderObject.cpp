/*
 * Turns the order calls of a script into requests to the session's manager. A slot that takes a
 * side checks it with side(), then checks the manager with ready(), and only then resolves the
 * symbol with offerId() and passes the texts on as Latin-1. Editing and deleting need neither
 * symbol nor side and start at ready(). The shorter overloads fill in the time in force and call
 * the full ones. The slots return nothing, so a refusal shows in the script only as the error
 * thrown on its engine.
 */
#include "scripting/ScriptOrderObject.h"

#include "session/OrderRequestManager.h"
#include "tables/OfferTableProxyModel.h"

#include <QJSEngine>

using hvdata::trading::BuySell;

// Neither object is owned here. Both are held in QPointers, which turn null when their object is
// destroyed, so they are tested again at each call.
ScriptOrderObject::ScriptOrderObject(OrderRequestManager *manager, OfferTableProxyModel *offers, QObject *parent)
    : QObject(parent), m_manager(manager), m_offers(offers)
{
}

QByteArray ScriptOrderObject::offerId(const QString &symbol) const
{
    // The id stays empty when the offers are gone, when no row matches or when the row has no id.
    // In all three cases the symbol itself is passed on, which is how an offer id given by the
    // script gets through; an unknown name raises no error here.
    QString id;
    if (m_offers) {
        const QPersistentModelIndex row = m_offers->findRowByInstrument(symbol);
        if (row.isValid())
            id = m_offers->offerId(QModelIndex(row));
    }
    return (id.isEmpty() ? symbol : id).toLatin1();
}

int ScriptOrderObject::side(const QString &buySell)
{
    // The comparison is exact and respects case: "b", "Buy" and " B" all end at the throw below.
    if (buySell == QLatin1String("B"))
        return hvdata::trading::Buy;
    if (buySell == QLatin1String("S"))
        return hvdata::trading::Sell;
    // qjsEngine() gives null for an object no engine has wrapped; the 0 returned is then the only
    // sign of a bad side.
    if (QJSEngine *engine = qjsEngine(this))
        engine->throwError(QJSValue::TypeError,
                           tr("Order side must be \"B\" or \"S\", not \"%1\"; nothing was sent.").arg(buySell));
    // throwError() only records the error for the engine and C++ carries on, so the callers must
    // test for this 0 to stop the order.
    return 0;
}

bool ScriptOrderObject::ready()
{
    if (m_manager)
        return true;
    if (QJSEngine *engine = qjsEngine(this))
        engine->throwError(QJSValue::GenericError, tr("The session is gone; nothing was sent."));
    // As in side(), the error does not leave the C++ function by itself; the false is what keeps
    // callers from using a null manager.
    return false;
}

void ScriptOrderObject::createTrueMarketOrder(QString symbol, QString accountID, int amount, QString buySell,
                                              double stopRate, double limitRate, QString timeInForce)
{
    // The side is tested first, so a bad side with the session gone throws one error, the one
    // about the side. Past the test s is Buy or Sell, which makes the cast to BuySell valid.
    const int s = side(buySell);
    if (s && ready())
        m_manager->createTrueMarketOrder(offerId(symbol), accountID.toLatin1(), amount, BuySell(s), stopRate,
                                         limitRate, timeInForce.toLatin1(), QDateTime());
}

void ScriptOrderObject::createTrueMarketOrder(QString symbol, QString accountID, int amount, QString buySell,
                                              double stopRate, double limitRate)
{
    createTrueMarketOrder(symbol, accountID, amount, buySell, stopRate, limitRate, QString());
}

void ScriptOrderObject::createTrueMarketOrderPegged(QString symbol, QString accountID, int amount, QString buySell,
                                                    int stopPips, int limitPips, QString timeInForce)
{
    // The manager's method has the same name as the one used for rates. The int stop and limit and
    // the absent date are what tell the calls apart in overload resolution, so keep them when
    // changing either call.
    const int s = side(buySell);
    if (s && ready())
        m_manager->createTrueMarketOrder(offerId(symbol), accountID.toLatin1(), amount, BuySell(s), stopPips,
                                         limitPips, timeInForce.toLatin1());
}

void ScriptOrderObject::createTrueMarketOrderPegged(QString symbol, QString accountID, int amount, QString buySell,
                                                    int stopPips, int limitPips)
{
    createTrueMarketOrderPegged(symbol, accountID, amount, buySell, stopPips, limitPips, QString());
}

void ScriptOrderObject::createMarketCloseOrder(QString symbol, QString accountId, QString tradeId, int amount,
                                               double rate, QString buySell)
{
    // The side is the one the script gives; it is not compared here with the trade that tradeId
    // names.
    const int s = side(buySell);
    if (s && ready())
        m_manager->createMarketCloseOrder(offerId(symbol), accountId.toLatin1(), tradeId.toLatin1(), amount, rate,
                                          BuySell(s));
}

void ScriptOrderObject::createStopLimitOrder(QString symbol, QString accountId, QString tradeId, int amount,
                                             double rate, QString buySell, QString orderType)
{
    // Of the two texts that choose the kind of order, only the side is checked here; orderType
    // goes on as the script wrote it.
    const int s = side(buySell);
    if (s && ready())
        m_manager->createStopLimitOrder(offerId(symbol), accountId.toLatin1(), tradeId.toLatin1(), amount, rate,
                                        BuySell(s), orderType.toLatin1());
}

void ScriptOrderObject::editOrder(QString orderId, QString accountId, int amount, double rate)
{
    // Amount and rate travel together, so a script that wants to change one has to pass the other
    // as well.
    if (ready())
        m_manager->editOrder(orderId.toLatin1(), accountId.toLatin1(), amount, rate);
}

void ScriptOrderObject::createEntryLimitStopOrder(QString symbol, QString accountID, int amount, double rate,
                                                  QString buySell, QString orderType, double stopRate,
                                                  double limitRate, QString timeInForce)
{
    // The manager takes the time in force before the stop and limit rates, while this slot takes
    // it last. Keep that in mind when adding a parameter, as the two rates are both doubles and
    // the compiler would not notice them swapped.
    const int s = side(buySell);
    if (s && ready())
        m_manager->createEntryLimitStopOrder(offerId(symbol), accountID.toLatin1(), amount, rate, BuySell(s),
                                             orderType.toLatin1(), timeInForce.toLatin1(), stopRate, limitRate,
                                             QDateTime());
}

void ScriptOrderObject::createEntryLimitStopOrder(QString symbol, QString accountID, int amount, double rate,
                                                  QString buySell, QString orderType, double stopRate,
                                                  double limitRate)
{
    createEntryLimitStopOrder(symbol, accountID, amount, rate, buySell, orderType, stopRate, limitRate, QString());
}

void ScriptOrderObject::deleteOrder(QString orderID, QString accountID)
{
    if (ready())
        m_manager->deleteOrder(orderID.toLatin1(), accountID.toLatin1());
}

void ScriptOrderObject::createRangeOrder(QString symbol, QString accountID, int amount, double rateMin,
                                         double rateMax, QString buySell, double stopRate, double limitRate,
                                         QString timeInForce)
{
    // The bounds are handed over as given, rateMin first, with no comparison or swap here.
    const int s = side(buySell);
    if (s && ready())
        m_manager->createRangeOrder(offerId(symbol), accountID.toLatin1(), amount, rateMin, rateMax, BuySell(s),
                                    stopRate, limitRate, timeInForce.toLatin1());
}

void ScriptOrderObject::createRangeOrder(QString symbol, QString accountID, int amount, double rateMin,
                                         double rateMax, QString buySell, double stopRate, double limitRate)
{
    createRangeOrder(symbol, accountID, amount, rateMin, rateMax, buySell, stopRate, limitRate, QString());
}

void ScriptOrderObject::createRangeCloseOrder(QString symbol, QString accountID, QString tradeID, int amount,
                                              double rateMin, double rateMax, QString buySell, QString timeInForce)
{
    const int s = side(buySell);
    if (s && ready())
        m_manager->createRangeCloseOrder(offerId(symbol), accountID.toLatin1(), tradeID.toLatin1(), amount, rateMin,
                                         rateMax, BuySell(s), timeInForce.toLatin1());
}

void ScriptOrderObject::createRangeCloseOrder(QString symbol, QString accountID, QString tradeID, int amount,
                                              double rateMin, double rateMax, QString buySell)
{
    // The eighth argument selects the full overload; without it this function would call itself.
    createRangeCloseOrder(symbol, accountID, tradeID, amount, rateMin, rateMax, buySell, QString());
}

void ScriptOrderObject::createTrueMarketCloseOrder(QString symbol, QString accountID, QString tradeID, int amount,
                                                   QString buySell)
{
    // No price goes with this request: the manager gets the offer, account, trade, amount and
    // side.
    const int s = side(buySell);
    if (s && ready())
        m_manager->createTrueMarketCloseOrder(offerId(symbol), accountID.toLatin1(), tradeID.toLatin1(), amount,
                                              BuySell(s));
}

/*
 * Turns commands to close positions, delete orders or move stops and limits into requests for the
 * OrderRequestManager, after finding the table rows they concern. A command given a trade id goes
 * through withTrade and on to the code that takes the row. The bulk closes gather account, offer
 * and side from the trades table and send one batch of net closing orders. Stop and limit moves
 * work out a rate, then edit the order the position already has or create one. Rows are looked up
 * afresh for each command and held only while it runs.
 */
#include "session/TradeManager.h"

#include "log/Log.h"
#include "session/OrderRequestManager.h"
#include "session/QBrokerConnect.h"
#include "tables/TradingCommandActions.h"

#include <QVector>

#include <cmath>
#include <utility>

using namespace hvdata::trading;

namespace {

constexpr int kErrorLevel = 2;
// Products of a rate and a fraction carry float noise (10000 x 0.3 = 3000.0000000000005);
// rounding up must not turn that into one more unit.
constexpr double kRoundingSlack = 1e-9;

// Makes a copy, so the value stays valid after the row it came from is released. Null gives an
// empty array.
QByteArray text(const char *value)
{
    return value ? QByteArray(value) : QByteArray();
}

// Orders of these types are skipped by deleteEntryOrders; a type added here would be spared by the
// bulk deletes too.
bool isStopLimitType(const QByteArray &type)
{
    return type == "S" || type == "L" || type == "ST";
}

} // namespace

TradeManager::TradeManager(QBrokerConnect *brokerConnect)
    : QObject(brokerConnect)
    , m_brokerConnect(brokerConnect)
{
    registerTradingMetaTypes();
}

TradeManager::~TradeManager() = default;

OrderRequestManager *TradeManager::orderRequestManager() const
{
    // A manager set through setOrderRequestManager wins. Otherwise the connection's direct
    // children are searched on each call, so one created later is still found. The result can be
    // null, and callers have to check it.
    if (m_requests)
        return m_requests;
    return m_brokerConnect ? m_brokerConnect->findChild<OrderRequestManager *>(QString(), Qt::FindDirectChildrenOnly)
                          : nullptr;
}

void TradeManager::setOrderRequestManager(OrderRequestManager *manager)
{
    m_requests = manager;
}

void TradeManager::logError(const QString &source, const QString &message) const
{
    // Written even when the connection has no log, so a refused command leaves a trace in either
    // case.
    qWarning("TradeManager: %s", qPrintable(message));
    if (m_brokerConnect && m_brokerConnect->log())
        m_brokerConnect->log()->log(kErrorLevel, source, message);
}

IBCTable *TradeManager::table(BCTable type) const
{
    // A missing connection, session or table manager gives null, which the finders below report as
    // "no row". The callers cast the result to the table class that belongs to `type`, so the two
    // must be changed together.
    IBCSession *session = m_brokerConnect ? m_brokerConnect->rawSession() : nullptr;
    if (!session)
        return nullptr;
    BCPtr<IBCTableManager> manager = session->getTableManager();
    return manager ? manager->getTable(type) : nullptr;
}

IBCAccountTableRow *TradeManager::findAccountTableRow(QByteArray accountId)
{
    // The table is held only for this call. The row is returned as a raw pointer, which callers
    // put into a BCPtr of their own at once.
    BCPtr<IBCAccountsTable> accounts(static_cast<IBCAccountsTable *>(table(Accounts)));
    return accounts ? accounts->findRow(accountId.constData()) : nullptr;
}

IBCOfferTableRow *TradeManager::findOfferTableRow(QByteArray offerId)
{
    BCPtr<IBCOffersTable> offers(static_cast<IBCOffersTable *>(table(Offers)));
    return offers ? offers->findRow(offerId.constData()) : nullptr;
}

IBCTradeTableRow *TradeManager::findTradeTableRow(QByteArray tradeId)
{
    BCPtr<IBCTradesTable> trades(static_cast<IBCTradesTable *>(table(Trades)));
    return trades ? trades->findRow(tradeId.constData()) : nullptr;
}

IBCOrderTableRow *TradeManager::findOrderTableRowByTradeId(QByteArray tradeId, QByteArray orderType)
{
    BCPtr<IBCOrdersTable> orders(static_cast<IBCOrdersTable *>(table(Orders)));
    if (!orders)
        return nullptr;
    // The three arrays run in parallel and 2 is their length. Both columns must match, so a trade
    // id with "S" finds that position's stop and not its limit. The first match is returned.
    const char *const columns[] = {"TradeID", "Type"};
    const BCRelationalOperators operators[] = {EqualTo, EqualTo};
    const char *const values[] = {tradeId.constData(), orderType.constData()};
    IBCTableIterator iterator;
    IBCOrderTableRow *row = nullptr;
    if (orders->getNextRowByMultiColumnValues(2, columns, operators, values, OperatorAND, iterator, row))
        return row;
    return nullptr;
}

bool TradeManager::isStopLimitOrder(IBCOrderRow *order)
{
    return order && isStopLimitType(text(order->getType()));
}

// ---- closing ----

template <class F>
bool TradeManager::withTrade(const QByteArray &tradeId, F &&command)
{
    // Looks the position up, keeps its row alive while the command runs, and logs an unknown id.
    // True means only that the position was found: the command's own outcome is not passed back,
    // so a command that logs an error and sends nothing still gives true.
    BCPtr<IBCTradeTableRow> trade = findTradeTableRow(tradeId);
    if (!trade) {
        logError(QString::fromLatin1(tradeId), tr("There is no open position %1.").arg(QString::fromLatin1(tradeId)));
        return false;
    }
    command(trade.get());
    return true;
}

bool TradeManager::closeTrade(QByteArray tradeId, int amount)
{
    return withTrade(tradeId, [&](IBCTradeTableRow *trade) { closeTrade(trade, amount); });
}

void TradeManager::closeTrade(IBCTradeTableRow *trade, int amount)
{
    OrderRequestManager *requests = orderRequestManager();
    if (!trade || !requests)
        return;
    // An amount of 0 stands for the whole position: 0 on a position of 10000 sends 10000. The
    // order goes to the side opposite the position's own.
    requests->createTrueMarketCloseOrder(text(trade->getOfferID()), text(trade->getAccountID()),
                                         text(trade->getTradeID()), amount == 0 ? trade->getAmount() : amount,
                                         closingSide(text(trade->getBuySell())));
}

bool TradeManager::closeTradePartial(QByteArray tradeId, double percent)
{
    return withTrade(tradeId, [&](IBCTradeTableRow *trade) { closeTradePartial(trade, percent); });
}

void TradeManager::closeTradePartial(IBCTradeTableRow *trade, double percent)
{
    if (!trade)
        return;
    const QString source = QString::fromLatin1(trade->getTradeID());
    const double amount = trade->getAmount();
    // The share is a fraction despite its name: 0.3 closes 30 percent. The isfinite test is needed
    // because NaN would get past the comparison with 0.
    if (!std::isfinite(percent) || percent <= 0) {
        logError(source, tr("Cannot close part of position %1: the share to close is not a positive number.")
                             .arg(source));
        return;
    }
    BCPtr<IBCOfferTableRow> offer = findOfferTableRow(text(trade->getOfferID()));
    if (!offer) {
        logError(source, tr("Cannot close part of position %1: its instrument is not in the offers table.")
                             .arg(source));
        return;
    }

    double result = 0;
    // This instrument type is closed in whole base units, the others in single ones.
    if (offer->getInstrumentType() == 1) {
        BCPtr<IBCAccountTableRow> account = findAccountTableRow(text(trade->getAccountID()));
        // No null check is needed on m_brokerConnect: the offer row above could only be found
        // through it.
        IBCSession *session = m_brokerConnect->rawSession();
        BCPtr<IBCLoginRules> rules = session ? session->getLoginRules() : nullptr;
        BCPtr<IBCTradingSettingsProvider> settings = rules ? rules->getTradingSettingsProvider() : nullptr;
        // Falls to 0 when the account or the settings are missing, so the check below covers that
        // case and also keeps the division away from zero.
        const int unit = account && settings ? settings->getBaseUnitSize(offer->getInstrument(), account.get()) : 0;
        if (unit <= 0) {
            logError(source, tr("Cannot close part of position %1: the base unit size of %2 is not known.")
                                 .arg(source, QString::fromLatin1(offer->getInstrument())));
            return;
        }
        // Counts units, rounds up, and multiplies back. With amount 10000, share 0.25 and unit
        // 1000 this is 2.5 units, so 3 units or 3000. A share of 0.3 gives 3 units, since the
        // slack takes off the float noise before rounding.
        result = unit * std::ceil(amount * percent / unit - kRoundingSlack);
    } else {
        // An amount of 7 and a share of 0.5 give 3.5, which becomes 4.
        result = std::ceil(amount * percent - kRoundingSlack);
    }
    // Rounding up to whole units must not close more than the position holds.
    result = std::min(result, amount);
    // closeTrade reads 0 as the whole position, so a zero must not reach it. One can arise: a
    // share of 1e-14 of 10000 is 1e-10, less than the slack, and rounds to zero.
    if (result > 0)
        closeTrade(trade, int(result));
}

void TradeManager::closeAllTrades()
{
    // Grouped by account, offer and side, so positions that share all three need one closing
    // order. Three buys and one sell of an offer in one account give two entries, "B" and "S".
    CloseNetPositionsRequestData data;
    BCPtr<IBCTradesTable> trades(static_cast<IBCTradesTable *>(table(Trades)));
    if (trades) {
        IBCTableIterator iterator;
        IBCTradeTableRow *raw = nullptr;
        while (trades->getNextRow(iterator, raw)) {
            // Takes charge of the row for this pass of the loop. The strings are copied into data,
            // so nothing there points into a released row.
            BCPtr<IBCTradeTableRow> row(raw);
            data[text(row->getAccountID())][text(row->getOfferID())].insert(text(row->getBuySell()));
        }
    }
    closeNetPositions(QStringLiteral("closeAllTrades"), data);
}

void TradeManager::closeAllTradesByOfferId(QByteArray offerId)
{
    CloseNetPositionsRequestData data;
    BCPtr<IBCTradesTable> trades(static_cast<IBCTradesTable *>(table(Trades)));
    if (trades) {
        IBCTableIterator iterator;
        IBCTradeTableRow *raw = nullptr;
        // The SDK filters on the offer only, so the positions of that offer in each account are
        // gathered, on both sides.
        while (trades->getNextRowByColumnValue("OfferID", offerId.constData(), iterator, raw)) {
            BCPtr<IBCTradeTableRow> row(raw);
            data[text(row->getAccountID())][text(row->getOfferID())].insert(text(row->getBuySell()));
        }
    }
    closeNetPositions(QStringLiteral("closeAllTradesByOfferId"), data);
}

void TradeManager::closeAllTradesByTypeOfferId(QByteArray offerId, BuySell buySell)
{
    CloseNetPositionsRequestData data;
    BCPtr<IBCTradesTable> trades(static_cast<IBCTradesTable *>(table(Trades)));
    if (trades) {
        // Must stay a named local: values keeps only a pointer into it, which is read again on
        // each step of the walk.
        const QByteArray side = buySellCode(buySell);
        const char *const columns[] = {"OfferID", "BuySell"};
        const BCRelationalOperators operators[] = {EqualTo, EqualTo};
        const char *const values[] = {offerId.constData(), side.constData()};
        IBCTableIterator iterator;
        IBCTradeTableRow *raw = nullptr;
        while (trades->getNextRowByMultiColumnValues(2, columns, operators, values, OperatorAND, iterator, raw)) {
            BCPtr<IBCTradeTableRow> row(raw);
            data[text(row->getAccountID())][text(row->getOfferID())].insert(text(row->getBuySell()));
        }
    }
    closeNetPositions(QStringLiteral("closeAllTradesByTypeOfferId"), data);
}

BCPtr<IBCRequest> TradeManager::createCloseNetPositionsRequest(IBCRequestFactory *factory,
                                                                 const CloseNetPositionsRequestData &data)
{
    if (!factory)
        return nullptr;
    BCPtr<IBCValueMap> batch = factory->createValueMap();
    if (!batch)
        return nullptr;
    // The parent map carries just the command; account, offer and side are set on the children,
    // one for each order.
    batch->setString(BCRequestParams::Command, "CreateOrder");
    for (const auto &account : data) {
        for (const auto &offer : account.second) {
            for (const QByteArray &side : offer.second) {
                BCPtr<IBCValueMap> child = factory->createValueMap();
                // Gives up the whole batch, so a close that would leave out some positions is not
                // sent.
                if (!child)
                    return nullptr;
                child->setString(BCRequestParams::Command, "CreateOrder");
                // The child names no trade and no amount: the order is for the net quantity of the
                // account, offer and side set below.
                child->setString(BCRequestParams::NetQuantity, "Y");
                child->setString(BCRequestParams::OrderType, "CM");
                child->setString(BCRequestParams::AccountID, account.first.constData());
                child->setString(BCRequestParams::OfferID, offer.first.constData());
                // Closing means trading the other way: buy positions are closed by a sell, sell
                // positions by a buy.
                child->setString(BCRequestParams::BuySell, side == "B" ? "S" : "B");
                batch->appendChild(child.get());
            }
        }
    }
    return factory->createOrderRequest(batch.get());
}

void TradeManager::closeNetPositions(const QString &operation, const CloseNetPositionsRequestData &data)
{
    // Nothing selected: an empty batch would only draw a refusal from the broker.
    if (data.empty())
        return;
    OrderRequestManager *requests = orderRequestManager();
    // Without a manager there is nobody to report the error through, so this one goes to the log.
    // The later failures are reported through the manager.
    if (!requests) {
        logError(QString(), tr("Cannot close the positions: there is no order request manager."));
        return;
    }
    // The data came from tables reached through m_brokerConnect, so the pointer is not null here.
    IBCSession *session = m_brokerConnect->rawSession();
    BCPtr<IBCRequestFactory> factory = session ? session->getRequestFactory() : nullptr;
    if (!factory) {
        requests->reportRequestError(tr("Cannot close the positions: the broker session is not ready."));
        return;
    }
    BCPtr<IBCRequest> request = createCloseNetPositionsRequest(factory.get(), data);
    if (!request) {
        // The operation name appears only in this warning, to tell the three bulk closes apart;
        // the text for the user leaves it out.
        qWarning("TradeManager::%s: %s", qPrintable(operation), factory->getLastError());
        requests->reportRequestError(
            tr("Cannot close the positions: %1").arg(QString::fromLatin1(factory->getLastError())));
        return;
    }
    requests->sendRequest(request.get());
}

// ---- orders ----

void TradeManager::deleteOrder(IBCOrderTableRow *order)
{
    if (order)
        deleteOrder(text(order->getOrderID()), text(order->getAccountID()));
}

void TradeManager::deleteOrder(QByteArray orderId, QByteArray accountId)
{
    if (OrderRequestManager *requests = orderRequestManager())
        requests->deleteOrder(orderId, accountId);
}

void TradeManager::deleteEntryOrders(const QByteArray *offerId)
{
    BCPtr<IBCOrdersTable> orders(static_cast<IBCOrdersTable *>(table(Orders)));
    if (!orders)
        return;
    // Collect first: the requests must not run while the walk holds the table.
    QVector<std::pair<QByteArray, QByteArray>> entries;
    IBCTableIterator iterator;
    IBCOrderTableRow *raw = nullptr;
    // A null offerId walks the whole table, otherwise only that offer's orders are visited.
    while (offerId ? orders->getNextRowByColumnValue("OfferID", offerId->constData(), iterator, raw)
                   : orders->getNextRow(iterator, raw)) {
        BCPtr<IBCOrderTableRow> row(raw);
        // Stops and limits are left in place, so the bulk deletes do not strip open positions of
        // them.
        if (!isStopLimitOrder(row.get()))
            entries.append({text(row->getOrderID()), text(row->getAccountID())});
    }
    for (const auto &entry : entries)
        deleteOrder(entry.first, entry.second);
}

void TradeManager::deleteAllOrders()
{
    deleteEntryOrders(nullptr);
}

void TradeManager::deleteAllOrdersOfferId(QByteArray offerId)
{
    deleteEntryOrders(&offerId);
}

void TradeManager::deleteAllOrdersSymbol(QByteArray symbol)
{
    BCPtr<IBCOffersTable> offers(static_cast<IBCOffersTable *>(table(Offers)));
    if (!offers)
        return;
    IBCTableIterator iterator;
    IBCOfferTableRow *raw = nullptr;
    // Only the first offer with this exact instrument name is used. An unknown symbol deletes
    // nothing.
    if (offers->getNextRowByColumnValue("Instrument", symbol.constData(), iterator, raw)) {
        BCPtr<IBCOfferTableRow> row(raw);
        deleteAllOrdersOfferId(text(row->getOfferID()));
    }
}

void TradeManager::flattenEverything()
{
    // Stop and limit orders are not touched by the second call, as deleteAllOrders passes them
    // over.
    closeAllTrades();
    deleteAllOrders();
}

// ---- stops and limits ----

void TradeManager::moveStopLimitOrderRate(IBCTradeTableRow *trade, double rate, QByteArray orderType)
{
    // Other types are turned away before anything is looked up, "ST" among them, although
    // isStopLimitType accepts it.
    if (!trade || (orderType != "S" && orderType != "L"))
        return;
    OrderRequestManager *requests = orderRequestManager();
    if (!requests)
        return;
    const QByteArray tradeId = text(trade->getTradeID());
    // Decides between edit and create, so that moving a stop twice changes one order and does not
    // add a second.
    BCPtr<IBCOrderTableRow> order = findOrderTableRowByTradeId(tradeId, orderType);
    if (order) {
        const QByteArray orderId = text(order->getOrderID());
        // An order without an id cannot be edited. The return below applies to it as well, so no
        // second order is created beside it.
        if (!orderId.isEmpty())
            requests->editOrder(orderId, text(trade->getAccountID()), trade->getAmount(), rate);
        return;
    }
    // No order of this type yet: the new one covers the position's full amount and is placed on
    // the closing side, a sell for a buy position.
    requests->createStopLimitOrder(text(trade->getOfferID()), text(trade->getAccountID()), tradeId,
                                   trade->getAmount(), rate, closingSide(text(trade->getBuySell())), orderType);
}

void TradeManager::movePips(IBCTradeTableRow *trade, PipMove move, double pips)
{
    if (!trade)
        return;
    BCPtr<IBCOfferTableRow> offer = findOfferTableRow(text(trade->getOfferID()));
    // The offer supplies the point size and the market price, so even a move measured from the
    // entry rate cannot go on without it.
    if (!offer) {
        const QString source = QString::fromLatin1(trade->getTradeID());
        logError(source, tr("Cannot move the stop or limit of position %1: its instrument is not in the offers table.")
                             .arg(source));
        return;
    }
    // The same rule as the tables' menus: from the market is from the price the position would
    // close at (a buy's bid, a sell's ask), whoever asks.
    const bool buy = text(trade->getBuySell()) == "B";
    // The size of one pip in price terms; the rate helpers need it to turn a pip distance into a
    // price.
    const double point = offer->getPointSize();
    const double market = TradingCommandActions::marketPrice(buy, offer->getBid(), offer->getAsk());
    double rate = 0;
    switch (move) {
    case StopFromMarket:
        rate = TradingCommandActions::stopRate(buy, market, pips, point);
        break;
    case StopFromEntry:
        rate = TradingCommandActions::stopRate(buy, trade->getOpenRate(), pips, point);
        break;
    case LimitFromMarket:
        rate = TradingCommandActions::limitRate(buy, market, pips, point);
        break;
    case LimitFromEntry:
        rate = TradingCommandActions::limitRate(buy, trade->getOpenRate(), pips, point);
        break;
    }
    // Both stop moves act on the "S" order and both limit moves on the "L" order; where the
    // distance was measured from no longer matters.
    const bool stop = move == StopFromMarket || move == StopFromEntry;
    moveStopLimitOrderRate(trade, rate, stop ? QByteArray("S") : QByteArray("L"));
}

void TradeManager::breakEvenStop(IBCTradeTableRow *trade)
{
    // Puts the stop at the opening rate itself. With no pip distance to convert, it needs no offer
    // row and works without one.
    if (trade)
        moveStopLimitOrderRate(trade, trade->getOpenRate(), QByteArray("S"));
}

void TradeManager::moveStopFromMarketInPips(IBCTradeTableRow *trade, double pips)
{
    // The overloads that take a row ignore a null one silently, since movePips returns at once.
    movePips(trade, StopFromMarket, pips);
}

void TradeManager::moveStopFromEntryInPips(IBCTradeTableRow *trade, double pips)
{
    movePips(trade, StopFromEntry, pips);
}

void TradeManager::moveLimitFromMarketInPips(IBCTradeTableRow *trade, double pips)
{
    movePips(trade, LimitFromMarket, pips);
}

void TradeManager::moveLimitFromEntryInPips(IBCTradeTableRow *trade, double pips)
{
    movePips(trade, LimitFromEntry, pips);
}

bool TradeManager::breakEvenStop(QByteArray tradeId)
{
    // The overloads that take an id differ from those above in what they report: an unknown id is
    // logged and gives false. The row is held by withTrade until the inner call returns.
    return withTrade(tradeId, [&](IBCTradeTableRow *trade) { breakEvenStop(trade); });
}

bool TradeManager::moveStopFromMarketInPips(QByteArray tradeId, double pips)
{
    return withTrade(tradeId, [&](IBCTradeTableRow *trade) { movePips(trade, StopFromMarket, pips); });
}

bool TradeManager::moveStopFromEntryInPips(QByteArray tradeId, double pips)
{
    return withTrade(tradeId, [&](IBCTradeTableRow *trade) { movePips(trade, StopFromEntry, pips); });
}

bool TradeManager::moveLimitFromMarketInPips(QByteArray tradeId, double pips)
{
    return withTrade(tradeId, [&](IBCTradeTableRow *trade) { movePips(trade, LimitFromMarket, pips); });
}

bool TradeManager::moveLimitFromEntryInPips(QByteArray tradeId, double pips)
{
    return withTrade(tradeId, [&](IBCTradeTableRow *trade) { movePips(trade, LimitFromEntry, pips); });
}

bool TradeManager::moveStopLimitOrderRate(QByteArray tradeId, double rate, QByteArray orderType)
{
    // The rate is taken as given, without a check against the market or the entry rate, unlike the
    // pip moves, which compute theirs.
    return withTrade(tradeId, [&](IBCTradeTableRow *trade) { moveStopLimitOrderRate(trade, rate, orderType); });
}

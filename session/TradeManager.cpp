#include "session/TradeManager.h"

#include "log/Log.h"
#include "session/OrderRequestManager.h"
#include "session/QForexConnect.h"

#include <QVector>

#include <cmath>
#include <utility>

using namespace hvdata::trading;

namespace {

constexpr int kErrorLevel = 2;
// Products of a rate and a fraction carry float noise (10000 x 0.3 = 3000.0000000000005);
// rounding up must not turn that into one more unit.
constexpr double kRoundingSlack = 1e-9;

QByteArray text(const char *value)
{
    return value ? QByteArray(value) : QByteArray();
}

bool isStopLimitType(const QByteArray &type)
{
    return type == "S" || type == "L" || type == "ST";
}

} // namespace

TradeManager::TradeManager(QForexConnect *forexConnect)
    : QObject(forexConnect)
    , m_forexConnect(forexConnect)
{
    registerTradingMetaTypes();
}

TradeManager::~TradeManager() = default;

OrderRequestManager *TradeManager::orderRequestManager() const
{
    if (m_requests)
        return m_requests;
    return m_forexConnect ? m_forexConnect->findChild<OrderRequestManager *>(QString(), Qt::FindDirectChildrenOnly)
                          : nullptr;
}

void TradeManager::setOrderRequestManager(OrderRequestManager *manager)
{
    m_requests = manager;
}

void TradeManager::logError(const QString &source, const QString &message) const
{
    qWarning("TradeManager: %s", qPrintable(message));
    if (m_forexConnect && m_forexConnect->log())
        m_forexConnect->log()->log(kErrorLevel, source, message);
}

IO2GTable *TradeManager::table(O2GTable type) const
{
    IO2GSession *session = m_forexConnect ? m_forexConnect->rawSession() : nullptr;
    if (!session)
        return nullptr;
    O2G2Ptr<IO2GTableManager> manager = session->getTableManager();
    return manager ? manager->getTable(type) : nullptr;
}

IO2GAccountTableRow *TradeManager::findAccountTableRow(QByteArray accountId)
{
    O2G2Ptr<IO2GAccountsTable> accounts(static_cast<IO2GAccountsTable *>(table(Accounts)));
    return accounts ? accounts->findRow(accountId.constData()) : nullptr;
}

IO2GOfferTableRow *TradeManager::findOfferTableRow(QByteArray offerId)
{
    O2G2Ptr<IO2GOffersTable> offers(static_cast<IO2GOffersTable *>(table(Offers)));
    return offers ? offers->findRow(offerId.constData()) : nullptr;
}

IO2GTradeTableRow *TradeManager::findTradeTableRow(QByteArray tradeId)
{
    O2G2Ptr<IO2GTradesTable> trades(static_cast<IO2GTradesTable *>(table(Trades)));
    return trades ? trades->findRow(tradeId.constData()) : nullptr;
}

IO2GOrderTableRow *TradeManager::findOrderTableRowByTradeId(QByteArray tradeId, QByteArray orderType)
{
    O2G2Ptr<IO2GOrdersTable> orders(static_cast<IO2GOrdersTable *>(table(Orders)));
    if (!orders)
        return nullptr;
    const char *const columns[] = {"TradeID", "Type"};
    const O2GRelationalOperators operators[] = {EqualTo, EqualTo};
    const char *const values[] = {tradeId.constData(), orderType.constData()};
    IO2GTableIterator iterator;
    IO2GOrderTableRow *row = nullptr;
    if (orders->getNextRowByMultiColumnValues(2, columns, operators, values, OperatorAND, iterator, row))
        return row;
    return nullptr;
}

bool TradeManager::isStopLimitOrder(IO2GOrderRow *order)
{
    return order && isStopLimitType(text(order->getType()));
}

// ---- closing ----

template <class F>
bool TradeManager::withTrade(const QByteArray &tradeId, F &&command)
{
    O2G2Ptr<IO2GTradeTableRow> trade = findTradeTableRow(tradeId);
    if (!trade) {
        logError(QString::fromLatin1(tradeId), tr("There is no open position %1.").arg(QString::fromLatin1(tradeId)));
        return false;
    }
    command(trade.get());
    return true;
}

bool TradeManager::closeTrade(QByteArray tradeId, int amount)
{
    return withTrade(tradeId, [&](IO2GTradeTableRow *trade) { closeTrade(trade, amount); });
}

void TradeManager::closeTrade(IO2GTradeTableRow *trade, int amount)
{
    OrderRequestManager *requests = orderRequestManager();
    if (!trade || !requests)
        return;
    requests->createTrueMarketCloseOrder(text(trade->getOfferID()), text(trade->getAccountID()),
                                         text(trade->getTradeID()), amount == 0 ? trade->getAmount() : amount,
                                         closingSide(text(trade->getBuySell())));
}

bool TradeManager::closeTradePartial(QByteArray tradeId, double percent)
{
    return withTrade(tradeId, [&](IO2GTradeTableRow *trade) { closeTradePartial(trade, percent); });
}

void TradeManager::closeTradePartial(IO2GTradeTableRow *trade, double percent)
{
    if (!trade)
        return;
    const QString source = QString::fromLatin1(trade->getTradeID());
    const double amount = trade->getAmount();
    if (!std::isfinite(percent) || percent <= 0) {
        logError(source, tr("Cannot close part of position %1: the share to close is not a positive number.")
                             .arg(source));
        return;
    }
    O2G2Ptr<IO2GOfferTableRow> offer = findOfferTableRow(text(trade->getOfferID()));
    if (!offer) {
        logError(source, tr("Cannot close part of position %1: its instrument is not in the offers table.")
                             .arg(source));
        return;
    }

    double result = 0;
    if (offer->getInstrumentType() == 1) {
        O2G2Ptr<IO2GAccountTableRow> account = findAccountTableRow(text(trade->getAccountID()));
        IO2GSession *session = m_forexConnect->rawSession();
        O2G2Ptr<IO2GLoginRules> rules = session ? session->getLoginRules() : nullptr;
        O2G2Ptr<IO2GTradingSettingsProvider> settings = rules ? rules->getTradingSettingsProvider() : nullptr;
        const int unit = account && settings ? settings->getBaseUnitSize(offer->getInstrument(), account.get()) : 0;
        if (unit <= 0) {
            logError(source, tr("Cannot close part of position %1: the base unit size of %2 is not known.")
                                 .arg(source, QString::fromLatin1(offer->getInstrument())));
            return;
        }
        result = unit * std::ceil(amount * percent / unit - kRoundingSlack);
    } else {
        result = std::ceil(amount * percent - kRoundingSlack);
    }
    // Rounding up to whole units must not close more than the position holds.
    result = std::min(result, amount);
    if (result > 0)
        closeTrade(trade, int(result));
}

void TradeManager::closeAllTrades()
{
    CloseNetPositionsRequestData data;
    O2G2Ptr<IO2GTradesTable> trades(static_cast<IO2GTradesTable *>(table(Trades)));
    if (trades) {
        IO2GTableIterator iterator;
        IO2GTradeTableRow *raw = nullptr;
        while (trades->getNextRow(iterator, raw)) {
            O2G2Ptr<IO2GTradeTableRow> row(raw);
            data[text(row->getAccountID())][text(row->getOfferID())].insert(text(row->getBuySell()));
        }
    }
    closeNetPositions(QStringLiteral("closeAllTrades"), data);
}

void TradeManager::closeAllTradesByOfferId(QByteArray offerId)
{
    CloseNetPositionsRequestData data;
    O2G2Ptr<IO2GTradesTable> trades(static_cast<IO2GTradesTable *>(table(Trades)));
    if (trades) {
        IO2GTableIterator iterator;
        IO2GTradeTableRow *raw = nullptr;
        while (trades->getNextRowByColumnValue("OfferID", offerId.constData(), iterator, raw)) {
            O2G2Ptr<IO2GTradeTableRow> row(raw);
            data[text(row->getAccountID())][text(row->getOfferID())].insert(text(row->getBuySell()));
        }
    }
    closeNetPositions(QStringLiteral("closeAllTradesByOfferId"), data);
}

void TradeManager::closeAllTradesByTypeOfferId(QByteArray offerId, BuySell buySell)
{
    CloseNetPositionsRequestData data;
    O2G2Ptr<IO2GTradesTable> trades(static_cast<IO2GTradesTable *>(table(Trades)));
    if (trades) {
        const QByteArray side = buySellCode(buySell);
        const char *const columns[] = {"OfferID", "BuySell"};
        const O2GRelationalOperators operators[] = {EqualTo, EqualTo};
        const char *const values[] = {offerId.constData(), side.constData()};
        IO2GTableIterator iterator;
        IO2GTradeTableRow *raw = nullptr;
        while (trades->getNextRowByMultiColumnValues(2, columns, operators, values, OperatorAND, iterator, raw)) {
            O2G2Ptr<IO2GTradeTableRow> row(raw);
            data[text(row->getAccountID())][text(row->getOfferID())].insert(text(row->getBuySell()));
        }
    }
    closeNetPositions(QStringLiteral("closeAllTradesByTypeOfferId"), data);
}

O2G2Ptr<IO2GRequest> TradeManager::createCloseNetPositionsRequest(IO2GRequestFactory *factory,
                                                                 const CloseNetPositionsRequestData &data)
{
    if (!factory)
        return nullptr;
    O2G2Ptr<IO2GValueMap> batch = factory->createValueMap();
    if (!batch)
        return nullptr;
    batch->setString(O2GRequestParams::Command, "CreateOrder");
    for (const auto &account : data) {
        for (const auto &offer : account.second) {
            for (const QByteArray &side : offer.second) {
                O2G2Ptr<IO2GValueMap> child = factory->createValueMap();
                if (!child)
                    return nullptr;
                child->setString(O2GRequestParams::Command, "CreateOrder");
                child->setString(O2GRequestParams::NetQuantity, "Y");
                child->setString(O2GRequestParams::OrderType, "CM");
                child->setString(O2GRequestParams::AccountID, account.first.constData());
                child->setString(O2GRequestParams::OfferID, offer.first.constData());
                child->setString(O2GRequestParams::BuySell, side == "B" ? "S" : "B");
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
    if (!requests) {
        logError(QString(), tr("Cannot close the positions: there is no order request manager."));
        return;
    }
    IO2GSession *session = m_forexConnect->rawSession();
    O2G2Ptr<IO2GRequestFactory> factory = session ? session->getRequestFactory() : nullptr;
    if (!factory) {
        requests->reportRequestError(tr("Cannot close the positions: the broker session is not ready."));
        return;
    }
    O2G2Ptr<IO2GRequest> request = createCloseNetPositionsRequest(factory.get(), data);
    if (!request) {
        qWarning("TradeManager::%s: %s", qPrintable(operation), factory->getLastError());
        requests->reportRequestError(
            tr("Cannot close the positions: %1").arg(QString::fromLatin1(factory->getLastError())));
        return;
    }
    requests->sendRequest(request.get());
}

// ---- orders ----

void TradeManager::deleteOrder(IO2GOrderTableRow *order)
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
    O2G2Ptr<IO2GOrdersTable> orders(static_cast<IO2GOrdersTable *>(table(Orders)));
    if (!orders)
        return;
    // Collect first: the requests must not run while the walk holds the table.
    QVector<std::pair<QByteArray, QByteArray>> entries;
    IO2GTableIterator iterator;
    IO2GOrderTableRow *raw = nullptr;
    while (offerId ? orders->getNextRowByColumnValue("OfferID", offerId->constData(), iterator, raw)
                   : orders->getNextRow(iterator, raw)) {
        O2G2Ptr<IO2GOrderTableRow> row(raw);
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
    O2G2Ptr<IO2GOffersTable> offers(static_cast<IO2GOffersTable *>(table(Offers)));
    if (!offers)
        return;
    IO2GTableIterator iterator;
    IO2GOfferTableRow *raw = nullptr;
    if (offers->getNextRowByColumnValue("Instrument", symbol.constData(), iterator, raw)) {
        O2G2Ptr<IO2GOfferTableRow> row(raw);
        deleteAllOrdersOfferId(text(row->getOfferID()));
    }
}

void TradeManager::flattenEverything()
{
    closeAllTrades();
    deleteAllOrders();
}

// ---- stops and limits ----

void TradeManager::moveStopLimitOrderRate(IO2GTradeTableRow *trade, double rate, QByteArray orderType)
{
    if (!trade || (orderType != "S" && orderType != "L"))
        return;
    OrderRequestManager *requests = orderRequestManager();
    if (!requests)
        return;
    const QByteArray tradeId = text(trade->getTradeID());
    O2G2Ptr<IO2GOrderTableRow> order = findOrderTableRowByTradeId(tradeId, orderType);
    if (order) {
        const QByteArray orderId = text(order->getOrderID());
        if (!orderId.isEmpty())
            requests->editOrder(orderId, text(trade->getAccountID()), trade->getAmount(), rate);
        return;
    }
    requests->createStopLimitOrder(text(trade->getOfferID()), text(trade->getAccountID()), tradeId,
                                   trade->getAmount(), rate, closingSide(text(trade->getBuySell())), orderType);
}

void TradeManager::movePips(IO2GTradeTableRow *trade, PipMove move, double pips)
{
    if (!trade)
        return;
    O2G2Ptr<IO2GOfferTableRow> offer = findOfferTableRow(text(trade->getOfferID()));
    if (!offer) {
        const QString source = QString::fromLatin1(trade->getTradeID());
        logError(source, tr("Cannot move the stop or limit of position %1: its instrument is not in the offers table.")
                             .arg(source));
        return;
    }
    const double step = pips * offer->getPointSize();
    const bool buy = text(trade->getBuySell()) == "B";
    double rate = 0;
    switch (move) {
    case StopFromMarket:
        rate = buy ? offer->getAsk() + step : offer->getBid() - step;
        break;
    case StopFromEntry:
        rate = buy ? trade->getOpenRate() + step : trade->getOpenRate() - step;
        break;
    case LimitFromMarket:
        rate = buy ? offer->getAsk() - step : offer->getBid() + step;
        break;
    case LimitFromEntry:
        rate = buy ? trade->getOpenRate() - step : trade->getOpenRate() + step;
        break;
    }
    const bool stop = move == StopFromMarket || move == StopFromEntry;
    moveStopLimitOrderRate(trade, rate, stop ? QByteArray("S") : QByteArray("L"));
}

void TradeManager::breakEvenStop(IO2GTradeTableRow *trade)
{
    if (trade)
        moveStopLimitOrderRate(trade, trade->getOpenRate(), QByteArray("S"));
}

void TradeManager::moveStopFromMarketInPips(IO2GTradeTableRow *trade, double pips)
{
    movePips(trade, StopFromMarket, pips);
}

void TradeManager::moveStopFromEntryInPips(IO2GTradeTableRow *trade, double pips)
{
    movePips(trade, StopFromEntry, pips);
}

void TradeManager::moveLimitFromMarketInPips(IO2GTradeTableRow *trade, double pips)
{
    movePips(trade, LimitFromMarket, pips);
}

void TradeManager::moveLimitFromEntryInPips(IO2GTradeTableRow *trade, double pips)
{
    movePips(trade, LimitFromEntry, pips);
}

bool TradeManager::breakEvenStop(QByteArray tradeId)
{
    return withTrade(tradeId, [&](IO2GTradeTableRow *trade) { breakEvenStop(trade); });
}

bool TradeManager::moveStopFromMarketInPips(QByteArray tradeId, double pips)
{
    return withTrade(tradeId, [&](IO2GTradeTableRow *trade) { movePips(trade, StopFromMarket, pips); });
}

bool TradeManager::moveStopFromEntryInPips(QByteArray tradeId, double pips)
{
    return withTrade(tradeId, [&](IO2GTradeTableRow *trade) { movePips(trade, StopFromEntry, pips); });
}

bool TradeManager::moveLimitFromMarketInPips(QByteArray tradeId, double pips)
{
    return withTrade(tradeId, [&](IO2GTradeTableRow *trade) { movePips(trade, LimitFromMarket, pips); });
}

bool TradeManager::moveLimitFromEntryInPips(QByteArray tradeId, double pips)
{
    return withTrade(tradeId, [&](IO2GTradeTableRow *trade) { movePips(trade, LimitFromEntry, pips); });
}

bool TradeManager::moveStopLimitOrderRate(QByteArray tradeId, double rate, QByteArray orderType)
{
    return withTrade(tradeId, [&](IO2GTradeTableRow *trade) { moveStopLimitOrderRate(trade, rate, orderType); });
}

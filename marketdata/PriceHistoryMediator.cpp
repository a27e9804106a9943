/*
 * Routes history requests, symbol queries and subscriptions to the handler registered for a data
 * feed, and passes the handlers' signals on to its own listeners. Feed and handler are mapped both
 * ways: one way for calls, the other to name the feed in session and price signals. A third map
 * holds the open requests; an answer is passed on only while its id is there, and finishing,
 * failing or cancelling removes it. Handlers must be registered before their feed is used, since
 * calls for an unknown feed do nothing or return a neutral result.
 */
#include "marketdata/PriceHistoryMediator.h"

#include "marketdata/MarketDataTypes.h"
#include "marketdata/PriceUpdateSubscriber.h"

namespace hvdata {
namespace marketdata {

PriceHistoryMediator::PriceHistoryMediator(QObject *parent) : IPriceHistoryMediator(parent)
{
    registerMarketDataMetaTypes();
}

PriceHistoryMediator::~PriceHistoryMediator() = default;

void PriceHistoryMediator::registerHandler(IPriceHistoryHandler *handler, const fx::DataFeed &feed)
{
    if (!handler)
        return;
    // With one handler registered as A and then B, calls to either feed reach it, but
    // feedsByHandler yields B, so its updates are announced under B.
    handlersByFeed.insert(feed, handler);
    feedsByHandler.insert(handler, feed);
    // A handler registered under a second name keeps one set of connections.
    connect(handler, &IPriceHistoryHandler::requestFinished, this, &PriceHistoryMediator::onRequestFinished,
            Qt::UniqueConnection);
    connect(handler, &IPriceHistoryHandler::requestFailed, this, &PriceHistoryMediator::onRequestFailed,
            Qt::UniqueConnection);
    connect(handler, &IPriceHistoryHandler::chartSessionStateChanged, this,
            &PriceHistoryMediator::onHandlerChartSessionStateChanged, Qt::UniqueConnection);
    connect(handler, &IPriceHistoryHandler::priceUpdated, this, &PriceHistoryMediator::onHandlerPriceUpdate,
            Qt::UniqueConnection);
}

void PriceHistoryMediator::setDefaultDataFeed(const fx::DataFeed &feed)
{
    m_defaultDataFeed = feed;
}

fx::DataFeed PriceHistoryMediator::defaultDataFeed() const
{
    return m_defaultDataFeed;
}

// Gives null for an unregistered feed; the callers test for it and use their fallback.
IPriceHistoryHandler *PriceHistoryMediator::handlerOf(const fx::DataFeed &feed) const
{
    return handlersByFeed.value(feed, nullptr);
}

QList<QuoteSnapshot> PriceHistoryMediator::quotes(const QStringList &symbols, qint64 since) const
{
    if (IPriceHistoryHandler *h = handlerOf(m_defaultDataFeed))
        return h->quotes(symbols, since);
    return {};
}

QList<SymbolInfo> PriceHistoryMediator::symbolInfos(const QStringList &symbols) const
{
    if (IPriceHistoryHandler *h = handlerOf(m_defaultDataFeed))
        return h->symbolInfos(symbols);
    return {};
}

// Without a handler, out is left as it was, so read it only after true.
bool PriceHistoryMediator::symbolInfo(const fx::DataFeed &dataFeed, const QString &symbol,
                                      SymbolPrecision &out) const
{
    if (IPriceHistoryHandler *h = handlerOf(dataFeed))
        return h->symbolInfo(symbol, out);
    return false;
}

bool PriceHistoryMediator::newBarOpensAtPreviousClose(const fx::DataFeed &dataFeed) const
{
    if (IPriceHistoryHandler *h = handlerOf(dataFeed))
        return h->newBarOpensAtPreviousClose();
    return false;
}

QString PriceHistoryMediator::requestDefaultFeedHistory(const QString &symbol, const QString &interval,
                                                        const QDateTime &from, const QDateTime &to, int count,
                                                        bool includeWeekends, QuotationSide side,
                                                        int deliveredAtTo)
{
    return requestHistory(defaultDataFeed(), symbol, interval, from, to, count, includeWeekends, side,
                          deliveredAtTo);
}

// Returns the handler's request id, or an empty string when the feed has no handler or the handler
// gave no id; no signal follows then, as nothing was recorded.
QString PriceHistoryMediator::requestHistory(const fx::DataFeed &dataFeed, const QString &symbol,
                                             const QString &interval, const QDateTime &from,
                                             const QDateTime &to, int count, bool includeWeekends,
                                             QuotationSide side, int deliveredAtTo)
{
    IPriceHistoryHandler *h = handlerOf(dataFeed);
    if (!h)
        return QString();
    const QString id = h->requestHistory(symbol, interval, from, to, count, includeWeekends, side, deliveredAtTo);
    // The id is recorded once the handler returns, so an answer signalled directly during the call
    // would find no entry and be dropped. The handlers share this map, so their ids must differ.
    if (!id.isEmpty())
        handlersByRequest.insert(id, h);
    return id;
}

void PriceHistoryMediator::cancelRequest(const QString &requestId)
{
    // The entry goes before the handler is told, so whatever the handler signals for this id while
    // cancelling is not passed on.
    IPriceHistoryHandler *h = handlersByRequest.take(requestId);
    if (h)
        h->cancelRequest(requestId);
}

hvdata::session::ChartSessionState PriceHistoryMediator::chartSessionState(const fx::DataFeed &dataFeed) const
{
    if (IPriceHistoryHandler *h = handlerOf(dataFeed))
        return h->chartSessionState();
    return hvdata::session::ChartDisconnected;
}

void PriceHistoryMediator::subscribeSymbol(const fx::DataFeed &dataFeed, const QString &symbol)
{
    if (IPriceHistoryHandler *h = handlerOf(dataFeed))
        h->subscribeSymbol(symbol);
}

void PriceHistoryMediator::unsubscribeSymbol(const fx::DataFeed &dataFeed, const QString &symbol)
{
    if (IPriceHistoryHandler *h = handlerOf(dataFeed))
        h->unsubscribeSymbol(symbol);
}

// Uses the default feed of this moment; a later setDefaultDataFeed does not itself reach the
// subscriber.
PriceUpdateSubscriber *PriceHistoryMediator::createPriceUpdateSubscriber(QObject *parent,
                                                                         const QStringList &symbols)
{
    auto *subscriber = new PriceUpdateSubscriber(this, parent);
    subscriber->setDataFeed(defaultDataFeed());
    subscriber->setSymbols(symbols);
    return subscriber;
}

void PriceHistoryMediator::onRequestFinished(QString requestId, QSharedPointer<TACandles> samples,
                                             QString nextRequestId, double lastBarTime, double lastBarVolume)
{
    const auto it = handlersByRequest.find(requestId);
    if (it == handlersByRequest.end())
        return; // unknown, finished, failed or cancelled: the late answer reaches nobody
    // Copied out because erase invalidates the iterator.
    IPriceHistoryHandler *h = it.value();
    handlersByRequest.erase(it);
    // An answer can announce a follow-up request. If r1 finishes with next id r2, r1 is erased and
    // r2 entered for the same handler before the signal goes out, so a slot can already cancel r2.
    if (!nextRequestId.isEmpty())
        handlersByRequest.insert(nextRequestId, h);
    emit requestFinished(requestId, samples, nextRequestId, lastBarTime, lastBarVolume);
}

void PriceHistoryMediator::onRequestFailed(QString requestId, QString error)
{
    // The removal is test and cleanup in one: a second failure for the same id, or one after a
    // cancel, removes 0 entries and is dropped.
    if (handlersByRequest.remove(requestId) > 0)
        emit requestFailed(requestId, error);
}

void PriceHistoryMediator::onHandlerChartSessionStateChanged(hvdata::IPriceHistoryHandler *handler,
                                                             hvdata::session::ChartSessionState state)
{
    // An unknown handler yields an empty feed, and so nothing is emitted for it.
    const fx::DataFeed feed = feedsByHandler.value(handler);
    if (!feed.isEmpty())
        emit chartSessionStateChanged(feed, state);
}

void PriceHistoryMediator::onHandlerPriceUpdate(hvdata::IPriceHistoryHandler *handler,
                                                hvdata::marketdata::PriceUpdate priceUpdate)
{
    const fx::DataFeed feed = feedsByHandler.value(handler);
    if (!feed.isEmpty())
        emit priceUpdated(feed, priceUpdate);
}

} // namespace marketdata
} // namespace hvdata

/*
 * Opens a long-lived price stream: the arguments are checked, a quota place is taken, the 200
 * headers go out, and the current quotes may follow as the first chunks. A heap-allocated
 * responder then takes over the response and is fed by the mediator's signal, so handle returns
 * while the stream stays open. Errors can be answered only before the headers are written.
 */
#include "webapi/PricesStreamRequestHandler.h"

#include "marketdata/IPriceHistoryMediator.h"
#include "platform/qhttpserver/QHttpRequest.h"
#include "platform/qhttpserver/QHttpResponse.h"
#include "webapi/PriceJsonCache.h"
#include "webapi/PriceStreamResponder.h"
#include "webapi/StreamQuota.h"

#include <QUrlQuery>

namespace hvapi {
namespace web {

void PricesStreamRequestHandler::setStreamQuota(std::shared_ptr<StreamQuota> quota)
{
    m_quota = std::move(quota);
}

void PricesStreamRequestHandler::handle(QHttpRequest *request, QHttpResponse *response)
{
    const QUrlQuery query(request->url());
    const QStringList instruments = queryList(query, QStringLiteral("instruments"));
    const int format = dateTimeFormat(request);
    const QString includeSnapshot = queryFlag(query, QStringLiteral("includeSnapshot"), QStringLiteral("true"));

    if (answerMediatorOrFormatError(response, format))
        return;
    // Not null here, since the check above has already answered when there is no mediator.
    hvdata::IPriceHistoryMediator *mediator = priceHistoryMediator();
    if (includeSnapshot != QLatin1String("true") && includeSnapshot != QLatin1String("false")) {
        writeError(response, errors::invalidIncludeSnapshot);
        return;
    }
    // Last of the checks, so a request refused earlier uses no place. There must be no return
    // between here and holdQuota, or the place would stay counted.
    if (m_quota && !m_quota->tryAcquire()) {
        writeError(response, errors::serviceUnavailable);
        return;
    }

    response->setHeader(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
    response->setHeader(QStringLiteral("Transfer-Encoding"), QStringLiteral("chunked"));
    response->setHeader(QStringLiteral("Connection"), QStringLiteral("close"));
    response->writeHead(200);

    const QStringList names = decodeInstruments(instruments);
    const QList<hvdata::marketdata::QuoteSnapshot> quotes = mediator->quotes(names, 0);
    if (includeSnapshot == QLatin1String("true") && !quotes.isEmpty()) {
        QByteArray snapshot;
        snapshot.reserve(quotes.size() * 112);
        // Every quote becomes its own chunk, but all go out in one write.
        for (const auto &quote : quotes)
            appendChunk(snapshot, PriceJsonCache::tickJson(quote.symbol, quote.time, quote.bid, quote.ask, format));
        response->write(snapshot);
    }

    auto *responder = new PriceStreamResponder(response);
    if (m_quota)
        responder->holdQuota(m_quota);
    mediator->createPriceUpdateSubscriber(responder, names);
    responder->setDateTimeFormat(format);
    responder->setJsonCache(jsonCache());
    responder->setHeartbeatInterval(m_heartbeatIntervalMs);
    responder->setInstruments(names);
    // Connected after format, cache and instruments are set, so the first update finds them in
    // place.
    connect(mediator, &hvdata::IPriceHistoryMediator::priceUpdated, responder,
            &PriceStreamResponder::onPriceUpdated);
    connect(this, &RequestHandler::shutdownSignal, responder, &PriceStreamResponder::disconnectClient);
}

} // namespace web
} // namespace hvapi

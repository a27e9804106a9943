/*
 * Maps a request path to a new handler and equips it with the state the handlers share. The
 * factory makes the two caches and the stream quota once and hands them out as shared pointers, so
 * they live on in handlers that outlast it.
 */
#include "webapi/WebQueryRequestHandlerFactory.h"

#include "marketdata/IPriceHistoryMediator.h"
#include "platform/qhttpserver/QHttpRequest.h"
#include "webapi/CandlesRequestHandler.h"
#include "webapi/HistoryTextCache.h"
#include "webapi/InstrumentsRequestHandler.h"
#include "webapi/NoHandlerRequestHandler.h"
#include "webapi/PriceJsonCache.h"
#include "webapi/PricesRequestHandler.h"
#include "webapi/PricesStreamRequestHandler.h"
#include "webapi/StreamQuota.h"
#include "webapi/TicksRequestHandler.h"

namespace hvapi {
namespace web {

namespace {
// Leaves room under the server's connection limit for plain requests.
constexpr int defaultMaxStreams = 56;
} // namespace

WebQueryRequestHandlerFactory::WebQueryRequestHandlerFactory(QObject *parent)
    : RequestHandlerFactory(parent)
    , m_jsonCache(std::make_shared<PriceJsonCache>())
    , m_historyTextCache(std::make_shared<HistoryTextCache>())
    , m_streamQuota(std::make_shared<StreamQuota>(defaultMaxStreams))
{
}

WebQueryRequestHandlerFactory::~WebQueryRequestHandlerFactory() = default;

void WebQueryRequestHandlerFactory::setPriceHistoryMediator(hvdata::IPriceHistoryMediator *mediator)
{
    m_mediator = mediator;
}

hvdata::IPriceHistoryMediator *WebQueryRequestHandlerFactory::priceHistoryMediator() const
{
    return m_mediator.data();
}

// Takes effect at once, as the stream handlers share this quota object. Lowering it ends no open
// stream: with 3 open and a maximum of 2, new ones are refused until fewer than 2 remain.
void WebQueryRequestHandlerFactory::setMaxStreams(int maximum)
{
    m_streamQuota->setMaximum(maximum);
}

int WebQueryRequestHandlerFactory::maxStreams() const
{
    return m_streamQuota->maximum();
}

int WebQueryRequestHandlerFactory::openStreams() const
{
    return m_streamQuota->open();
}

RequestHandler *WebQueryRequestHandlerFactory::createHandler(QHttpRequest *request)
{
    const QString path = request->path();
    WebQueryRequestHandler *handler = nullptr;
    // Paths match exactly, case included, so a trailing slash falls through to the no-handler
    // answer.
    if (path == QLatin1String("/v1/instruments")) {
        handler = new InstrumentsRequestHandler;
    } else if (path == QLatin1String("/v1/prices")) {
        handler = new PricesRequestHandler;
    } else if (path == QLatin1String("/v1/candles")) {
        handler = new CandlesRequestHandler;
    } else if (path == QLatin1String("/v1/ticks")) {
        handler = new TicksRequestHandler;
    } else if (path == QLatin1String("/v1/stream/prices")) {
        auto *stream = new PricesStreamRequestHandler;
        // These setters belong to the stream handler alone, so they are called before the pointer
        // is kept as the base type.
        stream->setStreamQuota(m_streamQuota);
        stream->setHeartbeatInterval(m_heartbeatIntervalMs);
        handler = stream;
    } else {
        return new NoHandlerRequestHandler;
    }
    // Passed on at creation: a mediator set later does not reach handlers already made.
    handler->setPriceHistoryMediator(m_mediator.data());
    handler->setJsonCache(m_jsonCache);
    handler->setHistoryTextCache(m_historyTextCache);
    return handler;
}

} // namespace web
} // namespace hvapi

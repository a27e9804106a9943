#pragma once

#include "webapi/RequestHandlerFactory.h"

#include <QPointer>

#include <memory>

namespace hvdata {
class IPriceHistoryMediator;
}

namespace hvapi {
namespace web {

class HistoryTextCache;
class PriceJsonCache;
class StreamQuota;

// The API's routing table: one handler per path, all reading the one market-data front.
class WebQueryRequestHandlerFactory : public RequestHandlerFactory
{
    Q_OBJECT

public:
    explicit WebQueryRequestHandlerFactory(QObject *parent = nullptr);
    ~WebQueryRequestHandlerFactory() override;

    void setPriceHistoryMediator(hvdata::IPriceHistoryMediator *mediator);
    hvdata::IPriceHistoryMediator *priceHistoryMediator() const;

    // Price streams open at once; more are refused with 503.
    void setMaxStreams(int maximum);
    int maxStreams() const;
    int openStreams() const;
    void setHeartbeatInterval(int msecs) { m_heartbeatIntervalMs = msecs; }
    HistoryTextCache *historyTextCache() const { return m_historyTextCache.get(); }

    RequestHandler *createHandler(QHttpRequest *request) override;

private:
    QPointer<hvdata::IPriceHistoryMediator> m_mediator;
    std::shared_ptr<PriceJsonCache> m_jsonCache;
    std::shared_ptr<HistoryTextCache> m_historyTextCache;
    std::shared_ptr<StreamQuota> m_streamQuota;
    int m_heartbeatIntervalMs = 10000;
};

} // namespace web
} // namespace hvapi

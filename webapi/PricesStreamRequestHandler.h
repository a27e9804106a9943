#pragma once

#include "webapi/WebQueryRequestHandler.h"

#include <memory>

namespace hvapi {
namespace web {

class StreamQuota;

// "/v1/stream/prices": a chunked answer that stays open with live prices, optionally
// preceded by the current quotes.
class PricesStreamRequestHandler : public WebQueryRequestHandler
{
    Q_OBJECT

public:
    using WebQueryRequestHandler::WebQueryRequestHandler;
    void handle(QHttpRequest *request, QHttpResponse *response) override;

    // Streams beyond the quota are refused with 503; without a quota there is no limit.
    void setStreamQuota(std::shared_ptr<StreamQuota> quota);
    void setHeartbeatInterval(int msecs) { m_heartbeatIntervalMs = msecs; }

private:
    std::shared_ptr<StreamQuota> m_quota;
    int m_heartbeatIntervalMs = 10000;
};

} // namespace web
} // namespace hvapi

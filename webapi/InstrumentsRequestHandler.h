#pragma once

#include "webapi/WebQueryRequestHandler.h"

namespace hvapi {
namespace web {

// "/v1/instruments": the instruments with their display names and price steps.
class InstrumentsRequestHandler : public WebQueryRequestHandler
{
    Q_OBJECT

public:
    using WebQueryRequestHandler::WebQueryRequestHandler;
    void handle(QHttpRequest *request, QHttpResponse *response) override;
};

} // namespace web
} // namespace hvapi

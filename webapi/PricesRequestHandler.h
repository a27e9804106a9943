#pragma once

#include "webapi/WebQueryRequestHandler.h"

namespace hvapi {
namespace web {

// "/v1/prices": the current quote of each instrument.
class PricesRequestHandler : public WebQueryRequestHandler
{
    Q_OBJECT

public:
    using WebQueryRequestHandler::WebQueryRequestHandler;
    void handle(QHttpRequest *request, QHttpResponse *response) override;
};

} // namespace web
} // namespace hvapi

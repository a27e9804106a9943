#pragma once

#include "webapi/WebQueryRequestHandler.h"

namespace hvapi {
namespace web {

// Any path the API does not serve.
class NoHandlerRequestHandler : public WebQueryRequestHandler
{
    Q_OBJECT

public:
    using WebQueryRequestHandler::WebQueryRequestHandler;
    void handle(QHttpRequest *request, QHttpResponse *response) override;
};

} // namespace web
} // namespace hvapi

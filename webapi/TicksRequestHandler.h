#pragma once

#include "webapi/HistoryRequestHandler.h"

namespace hvapi {
namespace web {

// "/v1/ticks": the bid and ask ticks of one instrument, as a chunked answer.
class TicksRequestHandler : public HistoryRequestHandler
{
    Q_OBJECT

public:
    using HistoryRequestHandler::HistoryRequestHandler;
    void handle(QHttpRequest *request, QHttpResponse *response) override;
};

} // namespace web
} // namespace hvapi

#pragma once

#include "webapi/HistoryRequestHandler.h"

namespace hvapi {
namespace web {

// "/v1/candles": candles of one instrument at one interval, as a chunked answer.
class CandlesRequestHandler : public HistoryRequestHandler
{
    Q_OBJECT

public:
    using HistoryRequestHandler::HistoryRequestHandler;
    void handle(QHttpRequest *request, QHttpResponse *response) override;

    // The mediator's code of an interval in seconds; empty for any other length.
    static QString intervalCode(qint64 seconds);
};

} // namespace web
} // namespace hvapi

/*
 * Answers a tick request through the shared history path, with interval and side set after reading
 * so they replace what the arguments held.
 */
#include "webapi/TicksRequestHandler.h"

namespace hvapi {
namespace web {

void TicksRequestHandler::handle(QHttpRequest *request, QHttpResponse *response)
{
    Arguments a = readArguments(request, 1000);
    a.interval = QStringLiteral("t1");
    a.side = BidSide;
    if (answerMediatorOrFormatError(response, a.format))
        return;
    if (answerCommonErrors(response, a))
        return;
    startHistory(response, a, true);
}

} // namespace web
} // namespace hvapi

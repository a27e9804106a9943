#include "webapi/TicksRequestHandler.h"

namespace hvapi {
namespace web {

void TicksRequestHandler::handle(QHttpRequest *request, QHttpResponse *response)
{
    Arguments a = readArguments(request, 1000);
    a.interval = QStringLiteral("t1");
    a.side = BidSide;
    if (!priceHistoryMediator()) {
        writeError(response, errors::internalError);
        return;
    }
    if (a.format == InvalidDateTimeFormat) {
        writeError(response, errors::invalidDateTimeFormat);
        return;
    }
    if (answerCommonErrors(response, a))
        return;
    startHistory(response, a, true);
}

} // namespace web
} // namespace hvapi

#include "webapi/PricesRequestHandler.h"

#include "marketdata/IPriceHistoryMediator.h"
#include "platform/qhttpserver/QHttpRequest.h"
#include "webapi/PriceJsonCache.h"
#include "webapi/WebQueryFormat.h"

#include <QUrlQuery>

namespace hvapi {
namespace web {

void PricesRequestHandler::handle(QHttpRequest *request, QHttpResponse *response)
{
    const QUrlQuery query(request->url());
    const QStringList instruments = queryList(query, QStringLiteral("instruments"));
    const int format = dateTimeFormat(request);
    const QDateTime since = queryDateTime(query, QStringLiteral("since"), format);

    hvdata::IPriceHistoryMediator *mediator = priceHistoryMediator();
    if (!mediator) {
        writeError(response, errors::internalError);
        return;
    }
    if (format == InvalidDateTimeFormat) {
        writeError(response, errors::invalidDateTimeFormat);
        return;
    }
    const QList<hvdata::marketdata::QuoteSnapshot> quotes =
        mediator->quotes(decodeInstruments(instruments), since.isValid() ? since.toMSecsSinceEpoch() : 0);

    PriceJsonCache *cache = jsonCache().get();
    QByteArray body;
    body.reserve(32 + quotes.size() * 96);
    body += "{\"prices\":[";
    bool first = true;
    for (const auto &quote : quotes) {
        if (!first)
            body += ',';
        first = false;
        if (cache)
            cache->appendPriceObject(body, quote, format);
        else
            PriceJsonCache::appendPriceJson(body, quote, format);
    }
    body += "]}";
    writeJson(response, body);
}

} // namespace web
} // namespace hvapi

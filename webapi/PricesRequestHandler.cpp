/*
 * Answers a price query with one JSON object listing the mediator's quotes, built in the cache's
 * reused buffer or in a local one when there is no cache.
 */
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
    // A since that does not read as a date filters nothing: the answer is only wider.
    QDateTime since;
    if (!readDateTime(query, QStringLiteral("since"), format, &since))
        since = QDateTime();

    // A true result means the response is already answered; the mediator is used below without
    // another check.
    if (answerMediatorOrFormatError(response, format))
        return;
    hvdata::IPriceHistoryMediator *mediator = priceHistoryMediator();
    // Without a valid since the mediator is given 0.
    const QList<hvdata::marketdata::QuoteSnapshot> quotes =
        mediator->quotes(decodeInstruments(instruments), since.isValid() ? since.toMSecsSinceEpoch() : 0);

    PriceJsonCache *cache = jsonCache().get();
    QByteArray ownBody;
    QByteArray &body = cache ? cache->bodyBuffer() : ownBody;
    // A guess at 128 bytes a quote: ten quotes reserve 1312.
    body.reserve(32 + quotes.size() * 128);
    body += "{\"prices\":[";
    for (int i = 0; i < quotes.size(); ++i) {
        if (i > 0)
            body += ',';
        // The loop index serves as the cache's place hint.
        if (cache)
            cache->appendPriceObject(body, quotes.at(i), format, i);
        else
            PriceJsonCache::appendPriceJson(body, quotes.at(i), format);
    }
    body += "]}";
    writeJson(response, body);
}

} // namespace web
} // namespace hvapi

/*
 * Answers with a JSON list of the instruments the mediator reports for the names asked for. The
 * columns argument decides which members follow the symbol, and the body is built by hand in one
 * buffer and written in one go.
 */
#include "webapi/InstrumentsRequestHandler.h"

#include "marketdata/IPriceHistoryMediator.h"
#include "platform/qhttpserver/QHttpRequest.h"
#include "webapi/WebQueryFormat.h"

#include <QUrlQuery>

namespace hvapi {
namespace web {

void InstrumentsRequestHandler::handle(QHttpRequest *request, QHttpResponse *response)
{
    const QUrlQuery query(request->url());
    const QStringList instruments = queryList(query, QStringLiteral("instruments"));
    // Presence is what counts: an empty columns argument switches the optional members off, while
    // leaving it out gives displayName and pip.
    const bool hasColumns = query.hasQueryItem(QStringLiteral("columns"));
    const QStringList columns = queryList(query, QStringLiteral("columns"));
    const bool displayName = !hasColumns || columns.contains(QLatin1String("displayName"));
    const bool pip = !hasColumns || columns.contains(QLatin1String("pip"));
    // Unlike the other two, this one has to be asked for by name.
    const bool precision = hasColumns && columns.contains(QLatin1String("precision"));

    hvdata::IPriceHistoryMediator *mediator = priceHistoryMediator();
    if (!mediator) {
        writeError(response, errors::internalError);
        return;
    }
    const QList<hvdata::marketdata::SymbolInfo> infos = mediator->symbolInfos(decodeInstruments(instruments));

    QByteArray body;
    // An estimate of 80 bytes an instrument; a longer body simply grows the buffer.
    body.reserve(32 + infos.size() * 80);
    body += "{\"instruments\":[";
    bool first = true;
    for (const auto &info : infos) {
        if (!first)
            body += ',';
        first = false;
        body += "{\"instrument\":";
        appendJsonString(body, info.symbol);
        if (displayName) {
            body += ",\"displayName\":";
            appendJsonString(body, info.name);
        }
        if (pip) {
            body += ",\"pip\":\"";
            body += formatDecimal(info.pointSize);
            body += '"';
        }
        if (precision) {
            body += ",\"precision\":\"";
            // Precision carries the tick size as quoted decimal text, whereas pip carries the
            // point size.
            body += formatDecimal(info.tickSize);
            body += '"';
        }
        body += '}';
    }
    body += "]}";
    writeJson(response, body);
}

} // namespace web
} // namespace hvapi

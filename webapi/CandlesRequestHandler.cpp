/*
 * Turns a request's URL into the arguments of a candle history and starts it. The interval in
 * seconds becomes a code and the price field becomes a side, with 60 seconds and bid used when
 * they are absent. The checks run one after another and the first that fails writes the answer and
 * ends the request, so at most one error is sent.
 */
#include "webapi/CandlesRequestHandler.h"

#include "platform/qhttpserver/QHttpRequest.h"

#include <QUrlQuery>

namespace hvapi {
namespace web {

// Matches exact lengths only: 3600 gives H1, while 90 gives an empty string, which handle()
// answers with invalidInterval. Case matters in the codes, as m1 is 60 seconds and M1 is 30 days.
QString CandlesRequestHandler::intervalCode(qint64 seconds)
{
    switch (seconds) {
    case 60: return QStringLiteral("m1");
    case 300: return QStringLiteral("m5");
    case 900: return QStringLiteral("m15");
    case 1800: return QStringLiteral("m30");
    case 3600: return QStringLiteral("H1");
    case 7200: return QStringLiteral("H2");
    case 10800: return QStringLiteral("H3");
    case 14400: return QStringLiteral("H4");
    case 21600: return QStringLiteral("H6");
    case 28800: return QStringLiteral("H8");
    case 86400: return QStringLiteral("D1");
    case 604800: return QStringLiteral("W1");
    case 2592000: return QStringLiteral("M1");
    default: return QString();
    }
}

void CandlesRequestHandler::handle(QHttpRequest *request, QHttpResponse *response)
{
    const QUrlQuery query(request->url());
    Arguments a = readArguments(request, 300);
    if (query.hasQueryItem(QStringLiteral("interval"))) {
        bool ok = false;
        const qint64 seconds = query.queryItemValue(QStringLiteral("interval")).toLongLong(&ok);
        if (ok)
            a.interval = intervalCode(seconds);
    } else {
        a.interval = intervalCode(60);
    }
    const QString field = query.hasQueryItem(QStringLiteral("field")) ? query.queryItemValue(QStringLiteral("field"))
                                                                       : QStringLiteral("bid");

    if (answerMediatorOrFormatError(response, a.format))
        return;
    if (a.interval.isEmpty()) {
        writeError(response, errors::invalidInterval);
        return;
    }
    // The comparison is case-sensitive, so "BID" is answered with invalidField.
    if (field == QLatin1String("bid")) {
        a.side = BidSide;
    } else if (field == QLatin1String("ask")) {
        a.side = AskSide;
    } else if (field == QLatin1String("mid")) {
        a.side = MidSide;
    } else {
        writeError(response, errors::invalidField);
        return;
    }
    if (answerCommonErrors(response, a))
        return;
    startHistory(response, a, false);
}

} // namespace web
} // namespace hvapi

#include "webapi/HistoryRequestHandler.h"

#include "marketdata/IPriceHistoryMediator.h"
#include "platform/qhttpserver/QHttpRequest.h"
#include "platform/qhttpserver/QHttpResponse.h"
#include "webapi/CandleResponder.h"
#include "webapi/TickResponder.h"

#include <QUrlQuery>

namespace hvapi {
namespace web {

int HistoryRequestHandler::boundCount(const QUrlQuery &query, int defaultCount)
{
    int count = 0;
    if (query.hasQueryItem(QStringLiteral("count")))
        count = qMin(query.queryItemValue(QStringLiteral("count")).toInt(), maxCount);
    return count < 1 ? defaultCount : count;
}

HistoryRequestHandler::Arguments HistoryRequestHandler::readArguments(QHttpRequest *request, int defaultCount) const
{
    const QUrlQuery query(request->url());
    Arguments a;
    a.instrument = decodeInstrument(query.queryItemValue(QStringLiteral("instrument")));
    a.format = dateTimeFormat(request);
    a.startValid = readDateTime(query, QStringLiteral("start"), a.format, &a.start)
                   && (a.start.isNull() || isBrokerDate(a.start));
    a.endValid = readDateTime(query, QStringLiteral("end"), a.format, &a.end) && (a.end.isNull() || isBrokerDate(a.end));
    a.count = boundCount(query, defaultCount);
    a.includeWeekends = queryFlag(query, QStringLiteral("includeWeekends"), QStringLiteral("false"));
    return a;
}

bool HistoryRequestHandler::answerCommonErrors(QHttpResponse *response, const Arguments &a) const
{
    if (a.includeWeekends != QLatin1String("true") && a.includeWeekends != QLatin1String("false")) {
        writeError(response, errors::invalidIncludeWeekends);
        return true;
    }
    if (!a.startValid) {
        writeError(response, errors::invalidStart);
        return true;
    }
    if (!a.endValid) {
        writeError(response, errors::invalidEnd);
        return true;
    }
    if (a.instrument.isEmpty()) {
        writeError(response, errors::missingInstrument);
        return true;
    }
    if (a.start.isValid() && a.end.isValid() && a.end < a.start) {
        writeError(response, errors::startAfterEnd);
        return true;
    }
    return false;
}

bool HistoryRequestHandler::isUnknownInstrument(hvdata::IPriceHistoryMediator *mediator, const QString &instrument)
{
    hvdata::marketdata::SymbolPrecision precision;
    if (mediator->symbolInfo(mediator->defaultDataFeed(), instrument, precision))
        return false;
    // While the feed lists nothing (not logged in yet) it cannot tell; the request goes on and
    // the feed answers for itself.
    return !mediator->symbolInfos(QStringList()).isEmpty();
}

void HistoryRequestHandler::startHistory(QHttpResponse *response, const Arguments &a, bool ticks)
{
    hvdata::IPriceHistoryMediator *mediator = priceHistoryMediator();
    if (isUnknownInstrument(mediator, a.instrument)) {
        writeError(response, errors::invalidInstrument);
        return;
    }
    PriceHistoryResponder::Query query;
    query.instrument = a.instrument;
    query.interval = a.interval;
    query.from = a.start;
    query.to = a.end;
    query.count = a.count;
    query.includeWeekends = a.includeWeekends == QLatin1String("true");
    query.side = a.side;
    const QString requestId = PriceHistoryResponder::request(mediator, query);
    if (requestId.isEmpty()) {
        writeError(response, errors::serviceUnavailable);
        return;
    }
    PriceHistoryResponder *responder = ticks ? static_cast<PriceHistoryResponder *>(new TickResponder(response, requestId))
                                             : new CandleResponder(response, requestId);
    responder->setPriceHistoryMediator(mediator);
    responder->setDateTimeFormat(a.format);
    responder->setTextCache(historyTextCache());
    responder->setQuery(query);
    connect(mediator, &hvdata::IPriceHistoryMediator::requestFinished, responder,
            &PriceHistoryResponder::onRequestFinished);
    connect(mediator, &hvdata::IPriceHistoryMediator::requestFailed, responder,
            &PriceHistoryResponder::onRequestFailed);
}

} // namespace web
} // namespace hvapi

/*
 * Turns the query string of a history request into arguments and hands the open response to a
 * responder that follows the pages. readArguments answers nothing itself: it notes in flags what
 * failed to parse, and answerCommonErrors writes the error of the first failed check. startHistory
 * then asks the mediator for the data and ties its signals to a new candle or tick responder. It
 * does not look at the flags again, so a caller has to stop once answerCommonErrors has returned
 * true.
 */
#include "webapi/HistoryRequestHandler.h"

#include "marketdata/IPriceHistoryMediator.h"
#include "platform/qhttpserver/QHttpRequest.h"
#include "platform/qhttpserver/QHttpResponse.h"
#include "webapi/CandleResponder.h"
#include "webapi/TickResponder.h"

#include <QUrlQuery>

#include <limits>

namespace hvapi {
namespace web {

namespace {

// The count asked for, 0 for none, -1 for one that is no whole number of 1 or more.
qint64 askedCount(const QUrlQuery &query)
{
    const QString text = query.queryItemValue(QStringLiteral("count"));
    if (text.isEmpty())
        return 0;
    // Digits alone: no sign, no exponent, no NaN. A number beyond any range is still one.
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
    bool ok = false;
    const qint64 count = text.toLongLong(&ok);
    // With digits alone the conversion can fail only by overflow: 99999999999999999999 becomes the
    // largest qint64, which boundCount() cuts to maxCount.
    if (!ok)
        return std::numeric_limits<qint64>::max();
    // Zero, also written 000, is refused here rather than taken for an absent count.
    return count < 1 ? -1 : count;
}

} // namespace

int HistoryRequestHandler::boundCount(const QUrlQuery &query, int defaultCount)
{
    const qint64 count = askedCount(query);
    // Bounded while still 64 bits wide: 4294967297 narrowed to int first would typically turn into
    // 1 instead of 5000.
    return count < 1 ? defaultCount : int(qMin<qint64>(count, maxCount));
}

bool HistoryRequestHandler::countIsValid(const QUrlQuery &query)
{
    return askedCount(query) >= 0;
}

// The interval and side keep their defaults here; an endpoint that wants others sets them before
// startHistory() copies them into the query.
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
    a.countValid = countIsValid(query);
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
    if (!a.countValid) {
        writeError(response, errors::invalidCount);
        return true;
    }
    if (a.instrument.isEmpty()) {
        writeError(response, errors::missingInstrument);
        return true;
    }
    // Equal ends pass, and a range open at either end is not compared.
    if (a.start.isValid() && a.end.isValid() && a.end < a.start) {
        writeError(response, errors::startAfterEnd);
        return true;
    }
    return false;
}

bool HistoryRequestHandler::isUnknownInstrument(hvdata::IPriceHistoryMediator *mediator, const QString &instrument)
{
    hvdata::marketdata::SymbolPrecision precision;
    // The precision is needed for the call alone; what counts is whether the default feed knows
    // the symbol.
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
    // No responder exists yet, so the error can still be written straight to the response.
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
    // The mediator's signals reach the responders of all running requests; each drops those whose
    // id is not its own. Connecting after the request has started relies on the mediator not
    // emitting the result from inside that call.
    connect(mediator, &hvdata::IPriceHistoryMediator::requestFinished, responder,
            &PriceHistoryResponder::onRequestFinished);
    connect(mediator, &hvdata::IPriceHistoryMediator::requestFailed, responder,
            &PriceHistoryResponder::onRequestFailed);
}

} // namespace web
} // namespace hvapi

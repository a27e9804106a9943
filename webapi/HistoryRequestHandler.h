#pragma once

#include "webapi/WebQueryRequestHandler.h"

#include "marketdata/QuotationSide.h"

class QUrlQuery;

namespace hvdata {
class IPriceHistoryMediator;
}

namespace hvapi {
namespace web {

class PriceHistoryResponder;

// What candles and ticks share: the history arguments, their checks and the hand-over of
// the response to a responder that follows the pages.
class HistoryRequestHandler : public WebQueryRequestHandler
{
    Q_OBJECT

public:
    using WebQueryRequestHandler::WebQueryRequestHandler;

    // Most samples one request may ask for.
    static constexpr int maxCount = 5000;
    // "count" bounded to 1 .. maxCount; absent or empty gives the default, and so does one
    // that countIsValid() refuses.
    static int boundCount(const QUrlQuery &query, int defaultCount);
    // Whether "count" is absent, empty or a whole number of 1 or more.
    static bool countIsValid(const QUrlQuery &query);

protected:
    struct Arguments
    {
        QString instrument;
        QString interval;
        QDateTime start;
        QDateTime end;
        bool startValid = true; // false: present but not a date the broker can answer for
        bool endValid = true;
        int count = 0;
        bool countValid = true;
        QString includeWeekends;
        QuotationSide side = BidSide;
        int format = IsoDateTime;
    };
    Arguments readArguments(QHttpRequest *request, int defaultCount) const;
    // The checks after the endpoint's own, in their order; true when one has answered.
    bool answerCommonErrors(QHttpResponse *response, const Arguments &arguments) const;
    // Whether the feed lists instruments but not this one.
    static bool isUnknownInstrument(hvdata::IPriceHistoryMediator *mediator, const QString &instrument);
    // Starts the request and hands the response to the responder; answers 400 for an
    // instrument the feed does not list and 503 when the feed refuses.
    void startHistory(QHttpResponse *response, const Arguments &arguments, bool ticks);
};

} // namespace web
} // namespace hvapi

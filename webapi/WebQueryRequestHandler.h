#pragma once

#include "webapi/RequestHandler.h"
#include "webapi/WebQueryError.h"
#include "webapi/WebQueryFormat.h"

#include <QDateTime>
#include <QPointer>
#include <QStringList>

#include <memory>

class QUrlQuery;

namespace hvdata {
class IPriceHistoryMediator;
}

namespace hvapi {
namespace web {

class HistoryTextCache;
class PriceJsonCache;

// The base of the API's handlers: the market-data front they read and the request
// conventions they share (lists, instrument names, dates, the date-time format, errors).
class WebQueryRequestHandler : public RequestHandler
{
    Q_OBJECT

public:
    using RequestHandler::RequestHandler;

    void setPriceHistoryMediator(hvdata::IPriceHistoryMediator *mediator);
    // Null when never set or no longer there.
    hvdata::IPriceHistoryMediator *priceHistoryMediator() const;
    // Formatted quotes shared by every handler of a server; without one each answer formats
    // its own.
    void setJsonCache(std::shared_ptr<PriceJsonCache> cache);
    std::shared_ptr<PriceJsonCache> jsonCache() const { return m_jsonCache; }
    // The text of history pages already written, shared the same way.
    void setHistoryTextCache(std::shared_ptr<HistoryTextCache> cache);
    std::shared_ptr<HistoryTextCache> historyTextCache() const { return m_historyTextCache; }

    // The header X-Accept-Datetime-Format: UnixDateTime, IsoDateTime (also when absent) or
    // InvalidDateTimeFormat.
    static int dateTimeFormat(QHttpRequest *request);
    // A date parameter into *out (null when absent, empty or, in UNIX form, 0); false when it
    // has a value that does not read as a date in the format.
    static bool readDateTime(const QUrlQuery &query, const QString &name, int format, QDateTime *out);
    // Whether the broker can answer for a date: its dates run from 1899-12-30 (day 0 of its
    // day count) through the year 9999.
    static bool isBrokerDate(const QDateTime &dateTime);
    // A list parameter: empty when absent, split at "," (also when sent as %2C), empty parts kept.
    static QStringList queryList(const QUrlQuery &query, const QString &name);
    // A boolean parameter lower-cased, or the default text when absent.
    static QString queryFlag(const QUrlQuery &query, const QString &name, const QString &absent);
    static QString decodeInstrument(QString name);
    static QStringList decodeInstruments(QStringList names);

    // The first two checks of every data endpoint: no mediator (5), then an invalid date-time
    // format (62). True when one of them has answered.
    bool answerMediatorOrFormatError(QHttpResponse *response, int format) const;

    static void writeError(QHttpResponse *response, int code, int status, const QString &message);
    static void writeError(QHttpResponse *response, const WebQueryError &error);
    // A complete JSON answer, status 200.
    static void writeJson(QHttpResponse *response, const QByteArray &body);

private:
    QPointer<hvdata::IPriceHistoryMediator> m_mediator;
    std::shared_ptr<PriceJsonCache> m_jsonCache;
    std::shared_ptr<HistoryTextCache> m_historyTextCache;
};

} // namespace web
} // namespace hvapi

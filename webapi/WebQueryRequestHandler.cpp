/*
 * Holds the request conventions the endpoint handlers share: parsing query values and the
 * date-time header, and writing errors and whole JSON answers. The parsing helpers are static and
 * leave answering bad input to the caller. A handler passes its format to
 * answerMediatorOrFormatError and stops when that returns true.
 */
#include "webapi/WebQueryRequestHandler.h"

#include "marketdata/IPriceHistoryMediator.h"
#include "platform/qhttpserver/QHttpRequest.h"
#include "platform/qhttpserver/QHttpResponse.h"
#include "webapi/WebQueryFormat.h"

#include <QUrlQuery>

#include <limits>

namespace hvapi {
namespace web {

// Held through a QPointer, so the handler does not own it and reads null once it is destroyed.
void WebQueryRequestHandler::setPriceHistoryMediator(hvdata::IPriceHistoryMediator *mediator)
{
    m_mediator = mediator;
}

hvdata::IPriceHistoryMediator *WebQueryRequestHandler::priceHistoryMediator() const
{
    return m_mediator.data();
}

void WebQueryRequestHandler::setJsonCache(std::shared_ptr<PriceJsonCache> cache)
{
    m_jsonCache = std::move(cache);
}

void WebQueryRequestHandler::setHistoryTextCache(std::shared_ptr<HistoryTextCache> cache)
{
    m_historyTextCache = std::move(cache);
}

int WebQueryRequestHandler::dateTimeFormat(QHttpRequest *request)
{
    // A missing header and a blank one both end up empty here and mean ISO.
    const QString format = request->header(QStringLiteral("X-Accept-Datetime-Format")).trimmed().toUpper();
    if (format.isEmpty() || format == QLatin1String("ISODATE"))
        return IsoDateTime;
    if (format == QLatin1String("UNIX"))
        return UnixDateTime;
    return InvalidDateTimeFormat;
}

bool WebQueryRequestHandler::readDateTime(const QUrlQuery &query, const QString &name, int format, QDateTime *out)
{
    *out = QDateTime();
    if (!query.hasQueryItem(name))
        return true;
    // Fully decoded: an offset's "+" sent as %2B must still read as a date.
    const QString value = query.queryItemValue(name, QUrl::FullyDecoded).trimmed();
    // "start=" sets no bound, as if left out.
    if (value.isEmpty())
        return true;
    if (format == UnixDateTime) {
        bool ok = false;
        // UNIX bounds come in as whole seconds, while writeTime gives milliseconds: 1700000000 is
        // read as 1700000000000 ms.
        const qint64 seconds = value.toLongLong(&ok);
        // Keeps the multiplication by 1000 below from overflowing.
        constexpr qint64 limit = std::numeric_limits<qint64>::max() / 1000;
        if (!ok || seconds > limit || seconds < -limit)
            return false;
        // 0 leaves *out null, which means no bound, as if the parameter were absent.
        if (seconds != 0)
            *out = QDateTime::fromMSecsSinceEpoch(seconds * 1000, Qt::UTC);
        return true;
    }
    *out = QDateTime::fromString(value, Qt::ISODateWithMs);
    return out->isValid();
}

bool WebQueryRequestHandler::isBrokerDate(const QDateTime &dateTime)
{
    static const QDateTime first(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
    static const QDateTime last(QDate(9999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC);
    return dateTime >= first && dateTime <= last;
}

QStringList WebQueryRequestHandler::queryList(const QUrlQuery &query, const QString &name)
{
    if (!query.hasQueryItem(name))
        return QStringList();
    // The default decoding can leave a comma as %2C, so both forms are made alike before the
    // split: a,b%2Cc gives three parts.
    QString value = query.queryItemValue(name);
    value.replace(QLatin1String("%2C"), QLatin1String(","));
    return value.split(QLatin1Char(','));
}

QString WebQueryRequestHandler::queryFlag(const QUrlQuery &query, const QString &name, const QString &absent)
{
    // Only absence gives the default; a flag sent empty returns an empty text, which the caller
    // must judge.
    if (!query.hasQueryItem(name))
        return absent;
    return query.queryItemValue(name).toLower();
}

QString WebQueryRequestHandler::decodeInstrument(QString name)
{
    return name.replace(QLatin1String("%2F"), QLatin1String("/"));
}

// Works on its own copy of the list: EUR%2FUSD becomes EUR/USD.
QStringList WebQueryRequestHandler::decodeInstruments(QStringList names)
{
    for (QString &name : names)
        name.replace(QLatin1String("%2F"), QLatin1String("/"));
    return names;
}

// A missing mediator wins when both are wrong. On true the response is already answered, so the
// caller must return without writing to it.
bool WebQueryRequestHandler::answerMediatorOrFormatError(QHttpResponse *response, int format) const
{
    if (!priceHistoryMediator()) {
        writeError(response, errors::internalError);
        return true;
    }
    if (format == InvalidDateTimeFormat) {
        writeError(response, errors::invalidDateTimeFormat);
        return true;
    }
    return false;
}

void WebQueryRequestHandler::writeError(QHttpResponse *response, int code, int status, const QString &message)
{
    response->setHeader(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
    response->respond(status, errorJson(code, message));
}

void WebQueryRequestHandler::writeError(QHttpResponse *response, const WebQueryError &error)
{
    writeError(response, error.code, error.status, QString::fromLatin1(error.message));
}

void WebQueryRequestHandler::writeJson(QHttpResponse *response, const QByteArray &body)
{
    response->setHeader(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
    response->respond(200, body);
}

} // namespace web
} // namespace hvapi

/*
 * Turns signed report addresses into account statements served over a local HTTP listener.
 * prepare() starts the listener and puts its port in the base address, sign() appends an HMAC over
 * the report parameters, and handle() recomputes that HMAC before it reads the account, period,
 * format or type. A request that passes gets its data from one snapshot of the broker's books,
 * which AccountStatement builds and StatementWriter renders. The mutex covers the creation, use
 * and removal of the listener.
 */
#include "platform/simbroker/StatementService.h"

#include "platform/simbroker/SimBroker.h"
#include "platform/simbroker/StatementWriter.h"

#include <QDateTime>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <algorithm>

namespace simbroker {

namespace {

// The order and spelling are part of the signed text, so sign() and handle() both go through this
// one list. A parameter that changes the report has to be listed here to be covered by the
// signature.
const char *const kSignedKeys[] = {"account", "from", "to", "format", "type", "lang"};
const QString kSignatureKey = QStringLiteral("sig");

LocalHttpListener::Reply textReply(int status, const QByteArray &text)
{
    LocalHttpListener::Reply reply;
    reply.status = status;
    reply.body = text + '\n';
    return reply;
}

// Differences are gathered over the whole length instead of stopping at the first one, so the time
// taken does not tell how many leading bytes matched.
bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (int i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return diff == 0;
}

bool isLoopbackHost(const QString &host)
{
    return host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost") || host == QLatin1String("::1");
}

} // namespace

StatementService::StatementService(const SimBroker &broker, qint64 openedMs)
    : m_broker(broker)
    , m_openedMs(openedMs)
{
    // 32 bytes are filled as eight 32-bit words. The size must stay a multiple of 4, or the last
    // bytes would stay unfilled. The key lives only in this object, so addresses signed by an
    // earlier instance are refused.
    m_key.resize(32);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(m_key.data()), m_key.size() / 4);
}

StatementService::~StatementService()
{
    // The listener's callback holds `this`, so the listener goes while the key and the path it
    // reads still exist.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_listener.reset();
}

bool StatementService::prepare(QUrl *base)
{
    if (!isLoopbackHost(base->host()))
        return true;
    std::lock_guard<std::mutex> lock(m_mutex);
    // Later calls keep the first listener and its path; they only rewrite the port of the base
    // they are given.
    if (!m_listener) {
        auto listener = std::make_unique<LocalHttpListener>(
            [this](const QByteArray &method, const QUrl &target) { return handle(method, target); });
        m_path = base->path().isEmpty() ? QStringLiteral("/") : base->path();
        QString error;
        // A base without a port gives 0. The range check keeps the cast to 16 bits from wrapping:
        // 65616 would otherwise become 80.
        const int wanted = base->port(0);
        if (!listener->listen(quint16(wanted > 0 && wanted < 65536 ? wanted : 0),
                              base->host() == QLatin1String("::1"), &error)) {
            qWarning("StatementService: cannot listen for statements: %s", qPrintable(error));
            return false;
        }
        // Stored only once it listens, so after a failure the next prepare() tries again.
        m_listener = std::move(listener);
    }
    base->setPort(m_listener->port());
    return true;
}

void StatementService::sign(QUrlQuery *query) const
{
    // Drops an earlier signature, so the query carries one only. Set the report parameters before
    // calling this: a later change to a signed one makes the address invalid.
    query->removeAllQueryItems(kSignatureKey);
    query->addQueryItem(kSignatureKey, QString::fromLatin1(signature(*query)));
}

bool StatementService::isListening() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_listener && m_listener->isListening();
}

quint16 StatementService::port() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_listener ? m_listener->port() : 0;
}

// Builds "account=...\nfrom=...\n" and so on in the fixed key order, so the order in the address
// does not matter. Values are fully decoded first, which makes percent-encoded and plain spellings
// sign alike; a missing key counts as an empty value.
QByteArray StatementService::signature(const QUrlQuery &query) const
{
    QByteArray message;
    for (const char *key : kSignedKeys) {
        message += key;
        message += '=';
        message += query.queryItemValue(QLatin1String(key), QUrl::FullyDecoded).toUtf8();
        message += '\n';
    }
    return QMessageAuthenticationCode::hash(message, m_key, QCryptographicHash::Sha256).toHex();
}

qint64 StatementService::parseDate(const QString &text, bool endOfDay)
{
    // The length picks the form. As an end, "20240611" gives 2024-06-11 23:59:59.999, one
    // millisecond before the next day starts.
    if (text.size() == 8) {
        const QDate day = QDate::fromString(text, QStringLiteral("yyyyMMdd"));
        if (!day.isValid())
            return -1;
        const QDateTime start(day, QTime(0, 0), Qt::UTC);
        return endOfDay ? start.addDays(1).toMSecsSinceEpoch() - 1 : start.toMSecsSinceEpoch();
    }
    QDateTime t = QDateTime::fromString(text, QStringLiteral("yyyyMMdd'T'hhmmss"));
    if (text.size() != 15 || !t.isValid())
        return -1;
    // The text was read as local time; this keeps the clock fields and changes only the zone, with
    // no conversion.
    t.setTimeSpec(Qt::UTC);
    // Addresses carry whole seconds: an end takes in the whole of its second.
    return t.toMSecsSinceEpoch() + (endOfDay ? 999 : 0);
}

StatementBooks StatementService::books(const QByteArray &accountId) const
{
    // The config pointer refers to the broker's own configuration, so the result must not outlive
    // the broker.
    StatementBooks books;
    books.config = &m_broker.config();
    books.accountId = accountId;
    books.nowMs = m_broker.clock()->nowMs();
    // One snapshot: a trade that closes meanwhile is either open or closed in every book.
    const SimBook book = m_broker.book();
    for (const AccountState &a : book.accounts)
        if (a.accountId == accountId)
            books.account = a;
    // The configured starting balance enters as a single deposit. Its time comes from the same
    // snapshot, so it cannot fall after a trade opening listed in these books.
    if (const SimAccount *account = books.config->account(accountId))
        books.deposits.append({fundedMs(accountId, book), account->balance});
    // Rows of all accounts are passed on; accountId tells which account is wanted.
    books.closedTrades = book.closedTrades;
    books.trades = book.trades;
    books.orders = book.orders;
    return books;
}

qint64 StatementService::fundedMs(const QByteArray &accountId) const
{
    return fundedMs(accountId, m_broker.book());
}

// Takes the earliest of the start time, the trades' open times and the orders' status times. Times
// of 0 mean none and are skipped, as they would otherwise win every comparison.
qint64 StatementService::fundedMs(const QByteArray &accountId, const SimBook &book) const
{
    // An account kept from earlier runs was funded before its first trade, not at this start.
    qint64 funded = m_openedMs;
    for (const ClosedTradeState &t : book.closedTrades)
        if (t.accountId == accountId && t.openTime > 0)
            funded = std::min(funded, oleToMs(t.openTime));
    for (const TradeState &t : book.trades)
        if (t.accountId == accountId && t.openTime > 0)
            funded = std::min(funded, oleToMs(t.openTime));
    for (const OrderState &o : book.orders)
        if (o.accountId == accountId && o.statusTime > 0)
            funded = std::min(funded, oleToMs(o.statusTime));
    return funded;
}

LocalHttpListener::Reply StatementService::handle(const QByteArray &, const QUrl &target) const
{
    if (target.path() != m_path)
        return textReply(404, "There is nothing here.");
    const QUrlQuery query(target);
    const QByteArray given = query.queryItemValue(kSignatureKey).toLatin1();
    if (given.isEmpty() || !sameBytes(given, signature(query)))
        return textReply(403, "This statement address is not valid: ask the broker for a new one.");

    const QByteArray accountId = query.queryItemValue(QStringLiteral("account"), QUrl::FullyDecoded).toLatin1();
    if (!m_broker.config().account(accountId))
        return textReply(404, "There is no such account.");
    const qint64 from = parseDate(query.queryItemValue(QStringLiteral("from")), false);
    const qint64 to = parseDate(query.queryItemValue(QStringLiteral("to")), true);
    // Equal days are valid: from and to both "20240611" cover that whole day, since the end is
    // moved to its last millisecond.
    if (from < 0 || to < 0 || from > to)
        return textReply(400, "The statement period is not valid.");
    StatementWriter::Format format;
    if (!StatementWriter::formatFromName(query.queryItemValue(QStringLiteral("format")).toLatin1(), &format))
        return textReply(400, "The statement format is not known.");
    const QString type = query.queryItemValue(QStringLiteral("type"));
    // Only the prefix is tested; the full type goes on to the statement builder.
    if (!type.startsWith(QLatin1String("REPORT_NAME_CUSTOMER_ACCOUNT_STATEMENT")))
        return textReply(404, "There is no such report.");

    const AccountStatement statement = AccountStatement::build(books(accountId), from, to, type);
    LocalHttpListener::Reply reply;
    reply.contentType = StatementWriter::contentType(format);
    switch (format) {
    case StatementWriter::Xml: reply.body = StatementWriter::xml(statement); break;
    case StatementWriter::Html: reply.body = StatementWriter::html(statement); break;
    case StatementWriter::Spreadsheet: reply.body = StatementWriter::spreadsheet(statement); break;
    case StatementWriter::Pdf: {
        QString error;
        if (!StatementWriter::pdf(statement, &reply.body, &error))
            return textReply(501, error.toUtf8());
        break;
    }
    }
    // Only the spreadsheet and PDF replies get a file name. The values go into one arg() call, so
    // a "%1" inside a value is not replaced again.
    if (format == StatementWriter::Spreadsheet || format == StatementWriter::Pdf)
        reply.fileName = QStringLiteral("statement-%1-%2-%3.%4")
                             .arg(QString::fromLatin1(accountId), query.queryItemValue(QStringLiteral("from")),
                                  query.queryItemValue(QStringLiteral("to")), StatementWriter::fileSuffix(format));
    return reply;
}

} // namespace simbroker

/*
 * Turns a SimBook into JSON text and back, and moves that text to and from disk. The field tables
 * drive both directions for the row arrays: rowsToJson walks them to write and Reader::rows walks
 * them to read, so the two cannot disagree on a name or a type. Loading runs in a fixed order:
 * version, rows and keyed values, counters, then the check against the configuration, which also
 * raises the counters past the ids found. The result is built in a local book and handed over only
 * after the last check, so a failed load leaves the caller's book as it was.
 */
#include "platform/simbroker/AccountStore.h"

#include "platform/simbroker/SimConfig.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QSaveFile>
#include <QSet>
#include <cmath>
#include <variant>

namespace simbroker {

namespace {

// Ties a JSON key to a member of Row. The variant remembers which of the four supported types the
// member has, and std::visit later picks the matching appendJson, fromValue and typeName overload.
// A member of another type needs a new alternative here plus those three overloads.
template <class Row>
struct Field
{
    // Written between quotes without escaping, so it must stay plain ASCII without quotes or
    // backslashes.
    const char *name;
    std::variant<QByteArray Row::*, double Row::*, int Row::*, bool Row::*> member;
};

// A member missing from its table is neither saved nor restored. Renaming a key makes older files
// lose that value silently: the old key is not looked up and the field keeps its default.
const Field<AccountState> accountFields[] = {
    {"accountId", &AccountState::accountId}, {"accountName", &AccountState::accountName},
    {"accountKind", &AccountState::accountKind}, {"balance", &AccountState::balance},
    {"nonTradeEquity", &AccountState::nonTradeEquity}, {"m2mEquity", &AccountState::m2mEquity},
    {"usedMargin", &AccountState::usedMargin}, {"usedMargin3", &AccountState::usedMargin3},
    {"marginCallFlag", &AccountState::marginCallFlag}, {"lastMarginCallDate", &AccountState::lastMarginCallDate},
    {"maintenanceType", &AccountState::maintenanceType}, {"amountLimit", &AccountState::amountLimit},
    {"baseUnitSize", &AccountState::baseUnitSize}, {"maintenanceFlag", &AccountState::maintenanceFlag},
    {"managerAccountId", &AccountState::managerAccountId}, {"leverageProfileId", &AccountState::leverageProfileId},
    {"equity", &AccountState::equity}, {"dayPl", &AccountState::dayPl},
    {"usableMargin", &AccountState::usableMargin}, {"grossPl", &AccountState::grossPl},
};

// orderId must be present and unique among the orders. On loading, accountId and offerId must be
// known to the configuration, and orderId and tradeId push the counters up.
const Field<OrderState> orderFields[] = {
    {"orderId", &OrderState::orderId}, {"requestId", &OrderState::requestId}, {"rate", &OrderState::rate},
    {"executionRate", &OrderState::executionRate}, {"rateMin", &OrderState::rateMin},
    {"rateMax", &OrderState::rateMax}, {"tradeId", &OrderState::tradeId}, {"accountId", &OrderState::accountId},
    {"accountName", &OrderState::accountName}, {"offerId", &OrderState::offerId},
    {"netQuantity", &OrderState::netQuantity}, {"buySell", &OrderState::buySell}, {"stage", &OrderState::stage},
    {"type", &OrderState::type}, {"status", &OrderState::status}, {"statusTime", &OrderState::statusTime},
    {"amount", &OrderState::amount}, {"lifetime", &OrderState::lifetime}, {"atMarket", &OrderState::atMarket},
    {"trailStep", &OrderState::trailStep}, {"trailRate", &OrderState::trailRate},
    {"timeInForce", &OrderState::timeInForce}, {"accountKind", &OrderState::accountKind},
    {"requestTxt", &OrderState::requestTxt}, {"contingentOrderId", &OrderState::contingentOrderId},
    {"contingencyType", &OrderState::contingencyType}, {"primaryId", &OrderState::primaryId},
    {"originAmount", &OrderState::originAmount}, {"filledAmount", &OrderState::filledAmount},
    {"workingIndicator", &OrderState::workingIndicator}, {"pegType", &OrderState::pegType},
    {"pegOffset", &OrderState::pegOffset}, {"expireDate", &OrderState::expireDate},
    {"valueDate", &OrderState::valueDate}, {"parties", &OrderState::parties}, {"stop", &OrderState::stop},
    {"limit", &OrderState::limit}, {"stopTrailStep", &OrderState::stopTrailStep},
    {"stopTrailRate", &OrderState::stopTrailRate}, {"instrument", &OrderState::instrument},
};

// tradeId is the row's identity here, and as for orders the account and the offer must still be
// configured when the file is loaded.
const Field<TradeState> tradeFields[] = {
    {"tradeId", &TradeState::tradeId}, {"accountId", &TradeState::accountId},
    {"accountName", &TradeState::accountName}, {"accountKind", &TradeState::accountKind},
    {"offerId", &TradeState::offerId}, {"amount", &TradeState::amount}, {"buySell", &TradeState::buySell},
    {"openRate", &TradeState::openRate}, {"openTime", &TradeState::openTime},
    {"openQuoteId", &TradeState::openQuoteId}, {"openOrderId", &TradeState::openOrderId},
    {"openOrderReqId", &TradeState::openOrderReqId}, {"openOrderRequestTxt", &TradeState::openOrderRequestTxt},
    {"commission", &TradeState::commission}, {"rolloverInterest", &TradeState::rolloverInterest},
    {"tradeIdOrigin", &TradeState::tradeIdOrigin}, {"usedMargin", &TradeState::usedMargin},
    {"valueDate", &TradeState::valueDate}, {"parties", &TradeState::parties}, {"pl", &TradeState::pl},
    {"grossPl", &TradeState::grossPl}, {"close", &TradeState::close}, {"stop", &TradeState::stop},
    {"limit", &TradeState::limit}, {"instrument", &TradeState::instrument},
};

// Uniqueness of tradeId is checked within this array alone, so an open trade and a closed one may
// carry the same id.
const Field<ClosedTradeState> closedTradeFields[] = {
    {"tradeId", &ClosedTradeState::tradeId}, {"accountId", &ClosedTradeState::accountId},
    {"accountName", &ClosedTradeState::accountName}, {"accountKind", &ClosedTradeState::accountKind},
    {"offerId", &ClosedTradeState::offerId}, {"amount", &ClosedTradeState::amount},
    {"buySell", &ClosedTradeState::buySell}, {"grossPl", &ClosedTradeState::grossPl},
    {"commission", &ClosedTradeState::commission}, {"rolloverInterest", &ClosedTradeState::rolloverInterest},
    {"openRate", &ClosedTradeState::openRate}, {"openQuoteId", &ClosedTradeState::openQuoteId},
    {"openTime", &ClosedTradeState::openTime}, {"openOrderId", &ClosedTradeState::openOrderId},
    {"openOrderReqId", &ClosedTradeState::openOrderReqId},
    {"openOrderRequestTxt", &ClosedTradeState::openOrderRequestTxt},
    {"openOrderParties", &ClosedTradeState::openOrderParties}, {"closeRate", &ClosedTradeState::closeRate},
    {"closeQuoteId", &ClosedTradeState::closeQuoteId}, {"closeTime", &ClosedTradeState::closeTime},
    {"closeOrderId", &ClosedTradeState::closeOrderId}, {"closeOrderReqId", &ClosedTradeState::closeOrderReqId},
    {"closeOrderRequestTxt", &ClosedTradeState::closeOrderRequestTxt},
    {"closeOrderParties", &ClosedTradeState::closeOrderParties},
    {"tradeIdOrigin", &ClosedTradeState::tradeIdOrigin}, {"tradeIdRemain", &ClosedTradeState::tradeIdRemain},
    {"valueDate", &ClosedTradeState::valueDate}, {"pl", &ClosedTradeState::pl},
    {"instrument", &ClosedTradeState::instrument},
};

// msgId identifies the row and feeds the message counter on loading.
const Field<MessageState> messageFields[] = {
    {"msgId", &MessageState::msgId}, {"time", &MessageState::time}, {"from", &MessageState::from},
    {"type", &MessageState::type}, {"feature", &MessageState::feature}, {"text", &MessageState::text},
    {"subject", &MessageState::subject}, {"htmlFragmentFlag", &MessageState::htmlFragmentFlag},
};

// Rows are written as text directly: a QJsonObject per row costs more than the whole file.
// Texts are byte strings: each byte becomes one character (U+0000..U+00FF), so any bytes
// come back unchanged.
void appendJson(QByteArray *out, const QByteArray &v)
{
    static const char hex[] = "0123456789abcdef";
    *out += '"';
    for (char ch : v) {
        // The cast to unsigned matters: where char is signed, bytes from 0x80 up would be
        // negative, pass as smaller than 0x20 and index hex out of range.
        const uchar c = uchar(ch);
        if (c == '"' || c == '\\') {
            *out += '\\';
            *out += char(c);
        } else if (c < 0x20 || c >= 0x7f) {
            *out += "\\u00";
            *out += hex[c >> 4];
            *out += hex[c & 15];
        } else {
            *out += char(c);
        }
    }
    *out += '"';
}
// The shortest form that reads back to the same double is used, so 0.1 is written as 0.1 and no
// precision is lost. JSON has no infinity or NaN; these are written as 0 to keep the file
// parseable.
void appendJson(QByteArray *out, double v)
{
    *out += std::isfinite(v) ? QString::number(v, 'g', QLocale::FloatingPointShortest).toLatin1() : QByteArray("0");
}
void appendJson(QByteArray *out, int v) { *out += QByteArray::number(v); }
void appendJson(QByteArray *out, bool v) { *out += v ? "true" : "false"; }

// The reverse of the byte-per-character writing. A character above U+00FF has no single byte and
// toLatin1 would replace it, so the text is refused instead of being changed quietly. On failure
// *out keeps its value, as in the other overloads.
bool fromValue(const QJsonValue &v, QByteArray *out)
{
    if (!v.isString())
        return false;
    const QString s = v.toString();
    for (QChar c : s)
        if (c.unicode() > 0xff)
            return false;
    *out = s.toLatin1();
    return true;
}
bool fromValue(const QJsonValue &v, double *out)
{
    if (!v.isDouble() || !std::isfinite(v.toDouble()))
        return false;
    *out = v.toDouble();
    return true;
}
// Accepts whole numbers within the 32-bit range: 3 and 3.0 pass, 2.5 and 2147483648 do not. The
// range is tested before the cast because converting an out-of-range double to int is undefined.
bool fromValue(const QJsonValue &v, int *out)
{
    const double d = v.toDouble();
    if (!v.isDouble() || d != std::floor(d) || d < -2147483648.0 || d > 2147483647.0)
        return false;
    *out = int(d);
    return true;
}
// Strict on purpose of type: the numbers 0 and 1 are not taken for false and true.
bool fromValue(const QJsonValue &v, bool *out)
{
    if (!v.isBool())
        return false;
    *out = v.toBool();
    return true;
}
// The pointer only selects the overload and is never read; the text completes "expected ..." in
// Reader's messages.
const char *typeName(QByteArray *) { return "a text"; }
const char *typeName(double *) { return "a number"; }
const char *typeName(int *) { return "a whole number"; }
const char *typeName(bool *) { return "true or false"; }

// One row a line.
template <class Row, size_t N>
QByteArray rowsToJson(const QVector<Row> &rows, const Field<Row> (&fields)[N])
{
    QByteArray out("[");
    for (int i = 0; i < rows.size(); ++i) {
        // The separator goes before each row but the first, so no trailing comma appears. Two rows
        // come out as "[", a line per object, and "]" on a line of its own; an empty list is just
        // "[]".
        out += i ? ",\n    {" : "\n    {";
        for (size_t k = 0; k < N; ++k) {
            const Field<Row> &f = fields[k];
            if (k)
                out += ',';
            out += '"';
            out += f.name;
            out += "\":";
            // The lambda is instantiated for each member type, and overload resolution on the
            // member's exact type chooses the appendJson to call.
            std::visit([&](auto member) { appendJson(&out, rows.at(i).*member); }, f.member);
        }
        out += '}';
    }
    out += rows.isEmpty() ? "]" : "\n  ]";
    return out;
}

// Reads and checks; the first fault becomes the error text, naming the file and the field.
class Reader
{
public:
    // Keeps the error pointer, not a copy, so the string must outlive the reader. It may be null,
    // in which case faults are reported by the return value alone.
    Reader(const QString &source, QString *error) : m_source(source), m_error(error) {}

    // Always returns false, so a check can end with "return fail(...)". A bad rate in the third
    // order reads like "file: orders[2].rate: expected a number".
    bool fail(const QString &where, const QString &what)
    {
        // The three-argument form fills all places in one pass, so a "%1" inside a path or a
        // message is not expanded again.
        if (m_error)
            *m_error = QStringLiteral("%1: %2: %3").arg(m_source, where, what);
        return false;
    }

    // Rows of one array; a field left out keeps its default, a field of the wrong type fails.
    template <class Row, size_t N, class IdOf>
    bool rows(const QJsonObject &root, const char *key, const Field<Row> (&fields)[N], IdOf idOf, QVector<Row> *out)
    {
        // A missing array counts as an empty list, while one of another type, null included, is an
        // error.
        const QJsonValue value = root.value(QLatin1String(key));
        if (value.isUndefined())
            return true;
        if (!value.isArray())
            return fail(QLatin1String(key), QStringLiteral("expected an array"));
        // Ids seen so far in this array; the set is new for each call, so arrays do not share it.
        QSet<QByteArray> ids;
        const QJsonArray array = value.toArray();
        for (int i = 0; i < array.size(); ++i) {
            const QString where = QStringLiteral("%1[%2]").arg(QLatin1String(key)).arg(i);
            if (!array.at(i).isObject())
                return fail(where, QStringLiteral("expected an object"));
            const QJsonObject o = array.at(i).toObject();
            // Starts from the defaults of Row, which is what a left-out field ends up with.
            Row row;
            for (const Field<Row> &f : fields) {
                const QJsonValue v = o.value(QLatin1String(f.name));
                if (v.isUndefined())
                    continue;
                bool ok = true;
                QString expected;
                std::visit(
                    [&](auto member) {
                        // The member's type decides which JSON type is accepted. The expected text
                        // is taken in the same visit because the type is known only inside the
                        // lambda.
                        ok = fromValue(v, &(row.*member));
                        expected = QLatin1String(typeName(&(row.*member)));
                    },
                    f.member);
                if (!ok)
                    return fail(where + QLatin1Char('.') + QLatin1String(f.name),
                                QStringLiteral("expected %1").arg(expected));
            }
            // The id can be taken only after the fields are filled in, since idOf reads it from
            // the finished row. A missing id field shows up here as an empty one.
            const QByteArray id = idOf(row);
            if (id.isEmpty())
                return fail(where, QStringLiteral("the row has no id"));
            if (ids.contains(id))
                return fail(where, QStringLiteral("the id %1 appears twice").arg(QString::fromLatin1(id)));
            ids.insert(id);
            // Rows are appended as they pass, so after a failure *out holds those before the bad
            // one. fromJson therefore passes the lists of its local book.
            out->append(row);
        }
        return true;
    }

    // An object of values by key ("subscriptions", "dayRealised").
    template <class T>
    bool keyed(const QJsonObject &root, const char *key, QHash<QByteArray, T> *out)
    {
        // As with rows, a missing object is accepted and leaves *out unchanged.
        const QJsonValue value = root.value(QLatin1String(key));
        if (value.isUndefined())
            return true;
        if (!value.isObject())
            return fail(QLatin1String(key), QStringLiteral("expected an object"));
        const QJsonObject o = value.toObject();
        for (auto it = o.begin(); it != o.end(); ++it) {
            // Value-initialised, so a number starts at zero; T also selects the fromValue overload
            // and the type named in the error.
            T x{};
            if (!fromValue(it.value(), &x))
                return fail(QStringLiteral("%1.%2").arg(QLatin1String(key), it.key()),
                            QStringLiteral("expected %1").arg(QLatin1String(typeName(&x))));
            out->insert(it.key().toLatin1(), x);
        }
        return true;
    }

    // Reads a non-negative whole number into 64 bits; a missing key keeps the value *out already
    // has. fromJson uses it for "day" at the root as well as for the counters.
    bool counter(const QJsonObject &o, const char *key, qint64 *out)
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined())
            return true;
        const double d = v.toDouble();
        // Ids must stay exact in a JSON number.
        if (!v.isDouble() || d != std::floor(d) || d < 0 || d > 9007199254740992.0)
            return fail(QStringLiteral("counters.%1").arg(QLatin1String(key)), QStringLiteral("expected a whole number"));
        *out = qint64(d);
        return true;
    }

private:
    QString m_source;
    QString *m_error;
};

// A counter never falls behind an id already given, so new rows cannot take a kept id.
void raiseTo(qint64 *counter, const QByteArray &id)
{
    // Empty or non-numeric ids leave ok false and do not count. With the counter at 5, id "12"
    // raises it to 12 and id "3" changes nothing.
    bool ok = false;
    const qint64 n = id.toLongLong(&ok);
    if (ok && n > *counter)
        *counter = n;
}

} // namespace

// The row arrays go through rowsToJson, the small keyed parts through QJsonObject. fromJson looks
// values up by key, so the order of the sections matters only to a human reader.
QByteArray AccountStore::toJson(const SimBook &book)
{
    QJsonObject subscriptions;
    // fromLatin1 maps each byte to one character, the same convention as appendJson, so keys and
    // values return to the same bytes through toLatin1.
    for (auto it = book.subscriptions.begin(); it != book.subscriptions.end(); ++it)
        subscriptions.insert(QString::fromLatin1(it.key()), QString::fromLatin1(it.value()));
    QJsonObject counters;
    // Counters pass through double, which is exact up to 2^53, the limit that Reader::counter
    // enforces.
    counters.insert(QStringLiteral("order"), double(book.orderCounter));
    counters.insert(QStringLiteral("trade"), double(book.tradeCounter));
    counters.insert(QStringLiteral("message"), double(book.messageCounter));
    counters.insert(QStringLiteral("group"), double(book.groupCounter));
    QJsonObject realised;
    for (auto it = book.dayRealised.begin(); it != book.dayRealised.end(); ++it)
        realised.insert(QString::fromLatin1(it.key()), it.value());
    const auto compact = [](const QJsonObject &o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); };

    QByteArray out;
    out += "{\n  \"version\": " + QByteArray::number(kVersion);
    out += ",\n  \"accounts\": " + rowsToJson(book.accounts, accountFields);
    out += ",\n  \"orders\": " + rowsToJson(book.orders, orderFields);
    out += ",\n  \"trades\": " + rowsToJson(book.trades, tradeFields);
    out += ",\n  \"closedTrades\": " + rowsToJson(book.closedTrades, closedTradeFields);
    out += ",\n  \"messages\": " + rowsToJson(book.messages, messageFields);
    out += ",\n  \"subscriptions\": " + compact(subscriptions);
    out += ",\n  \"counters\": " + compact(counters);
    out += ",\n  \"day\": " + QByteArray::number(book.day);
    out += ",\n  \"dayRealised\": " + compact(realised);
    out += "\n}\n";
    return out;
}

bool AccountStore::fromJson(const QByteArray &json, const QString &sourceName, const SimConfig &config, SimBook *out,
                            QString *error)
{
    QJsonObject root;
    // readJsonObject gets the source name and the error pointer, so nothing is added to the error
    // here.
    if (!SimConfig::readJsonObject(json, sourceName, &root, error))
        return false;
    Reader r(sourceName, error);
    const QJsonValue version = root.value(QLatin1String("version"));
    // The version is checked before anything else, so a file of another layout is reported as such
    // and not as a series of field faults.
    if (!version.isDouble())
        return r.fail(QStringLiteral("version"), QStringLiteral("missing; this is not a demo account file"));
    // Compared as a double, so 1.5 is refused and not rounded down to a supported version.
    if (version.toDouble() != kVersion)
        return r.fail(QStringLiteral("version"),
                      QStringLiteral("version %1 is not supported (this program reads version %2)")
                          .arg(version.toDouble())
                          .arg(kVersion));

    // Everything is read into this local book; *out is assigned only at the end.
    SimBook book;
    // The chain stops at the first failure, so the error text describes the earliest fault. Each
    // lambda names the field that serves as the row's id.
    if (!r.rows(root, "accounts", accountFields, [](const AccountState &a) { return a.accountId; }, &book.accounts)
        || !r.rows(root, "orders", orderFields, [](const OrderState &o) { return o.orderId; }, &book.orders)
        || !r.rows(root, "trades", tradeFields, [](const TradeState &t) { return t.tradeId; }, &book.trades)
        || !r.rows(root, "closedTrades", closedTradeFields, [](const ClosedTradeState &t) { return t.tradeId; },
                   &book.closedTrades)
        || !r.rows(root, "messages", messageFields, [](const MessageState &m) { return m.msgId; }, &book.messages)
        || !r.keyed(root, "subscriptions", &book.subscriptions) || !r.keyed(root, "dayRealised", &book.dayRealised))
        return false;
    // A missing "counters" becomes an empty object here, so the counters keep their defaults and
    // are then raised from the ids below.
    const QJsonObject counters = root.value(QLatin1String("counters")).toObject();
    if (!r.counter(counters, "order", &book.orderCounter) || !r.counter(counters, "trade", &book.tradeCounter)
        || !r.counter(counters, "message", &book.messageCounter) || !r.counter(counters, "group", &book.groupCounter)
        || !r.counter(root, "day", &book.day))
        return false;

    // Rows the configuration no longer knows could not be traded or priced.
    auto known = [&](const QString &where, const QByteArray &accountId, const QByteArray *offerId) {
        // The account is checked before the offer, so a row with both unknown reports the account.
        // A null offerId skips the offer check, which account rows need because they have no
        // offer.
        if (!config.account(accountId))
            return r.fail(where, QStringLiteral("the account %1 is not in the broker configuration")
                                     .arg(QString::fromLatin1(accountId)));
        if (offerId && !config.instrumentByOfferId(*offerId))
            return r.fail(where, QStringLiteral("the offer %1 is not in the broker configuration")
                                     .arg(QString::fromLatin1(*offerId)));
        return true;
    };
    for (int i = 0; i < book.accounts.size(); ++i)
        if (!known(QStringLiteral("accounts[%1]").arg(i), book.accounts.at(i).accountId, nullptr))
            return false;
    // The raising has to come after the counters were read, or the values from the file would
    // overwrite it.
    for (int i = 0; i < book.orders.size(); ++i) {
        const OrderState &o = book.orders.at(i);
        if (!known(QStringLiteral("orders[%1]").arg(i), o.accountId, &o.offerId))
            return false;
        raiseTo(&book.orderCounter, o.orderId);
        // An order carries a trade id as well, and that id must not be handed out again even if no
        // row in trades has it.
        raiseTo(&book.tradeCounter, o.tradeId);
    }
    for (int i = 0; i < book.trades.size(); ++i) {
        const TradeState &t = book.trades.at(i);
        if (!known(QStringLiteral("trades[%1]").arg(i), t.accountId, &t.offerId))
            return false;
        raiseTo(&book.tradeCounter, t.tradeId);
    }
    // Closed trades are not matched against the configuration, so history of an instrument or
    // account since removed still loads. Their ids still count: with tradeCounter at 40, a closed
    // trade "57" raises it to 57. qAsConst keeps the loop from detaching the list.
    for (const ClosedTradeState &t : qAsConst(book.closedTrades)) {
        raiseTo(&book.tradeCounter, t.tradeId);
        raiseTo(&book.orderCounter, t.closeOrderId);
    }
    for (const MessageState &m : qAsConst(book.messages))
        raiseTo(&book.messageCounter, m.msgId);
    *out = book;
    return true;
}

// Separates a file that does not exist, which leaves *error alone, from one that exists but cannot
// be opened or fails the checks in fromJson. Only Read means that *out was filled.
AccountStore::ReadStatus AccountStore::read(const QString &path, const SimConfig &config, SimBook *out, QString *error)
{
    QFile file(path);
    if (!file.exists())
        return Missing;
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("%1: cannot be read: %2").arg(path, file.errorString());
        return Unusable;
    }
    return fromJson(file.readAll(), path, config, out, error) ? Read : Unusable;
}

bool AccountStore::write(const QString &path, const SimBook &book, QString *error)
{
    // The result is not checked: if the directory cannot be made, opening the file below fails and
    // reports it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Data goes to a temporary file, and the real path is replaced only by commit().
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QStringLiteral("%1: cannot be written: %2").arg(path, file.errorString());
        return false;
    }
    const QByteArray json = toJson(book);
    // The order counts: commit() runs only once the whole text was accepted and flushed, so a
    // short write, for instance on a full disk, never replaces the previous file.
    if (file.write(json) != json.size() || !file.flush() || !file.commit()) {
        if (error)
            *error = QStringLiteral("%1: cannot be written: %2").arg(path, file.errorString());
        file.cancelWriting();
        return false;
    }
    return true;
}

QString AccountStore::keepAside(const QString &path, QString *error)
{
    // UTC keeps the stamps in order when local clocks are set back.
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString target = QStringLiteral("%1.unreadable-%2").arg(path, stamp);
    // Two files set aside within the same second would get the same name, so a number is added
    // until the name is free: first the bare stamp, then "-2", then "-3".
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = QStringLiteral("%1.unreadable-%2-%3").arg(path, stamp, QString::number(n));
    // QFile::rename does not overwrite an existing target, so a file that appears between the
    // check above and this call makes the rename fail and is not lost.
    if (!QFile::rename(path, target)) {
        if (error)
            *error = QStringLiteral("%1: could not be renamed to %2").arg(path, target);
        return QString();
    }
    return target;
}

} // namespace simbroker

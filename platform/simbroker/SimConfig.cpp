/*
 * Turns a JSON text into a checked configuration of settings, instruments, accounts and logins,
 * and looks entries up in it afterwards. Loading reads the file and hands its bytes to the parser,
 * which runs one reader function per kind of entry over a shared error collector. Fields are
 * written over the structs' defaults, so an optional key that is absent leaves its default in
 * place. Rules that span several entries, such as unique ids and logins naming known accounts, are
 * checked once the arrays are read. The caller's object is assigned only after everything has
 * passed, so a failed load leaves it as it was.
 */
#include "platform/simbroker/SimConfig.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace simbroker {

namespace {

// Reads fields of one JSON object and remembers the first error with its path.
class Reader
{
public:
    Reader(const QString &source, QString *error) : m_source(source), m_error(error) {}

    bool failed() const { return m_failed; }

    // Returns false in every case, so a check can end with "return r.fail(...)". Only the first
    // call writes the text; later ones are often consequences of the first error and would hide
    // it.
    bool fail(const QString &path, const QString &what)
    {
        if (!m_failed) {
            // Set even when no error text is wanted, since callers decide by failed() and not by
            // the text.
            m_failed = true;
            if (m_error)
                *m_error = QStringLiteral("%1: %2: %3").arg(m_source, path, what);
        }
        return false;
    }

    // Stores the value as UTF-8. An absent optional key counts as success and leaves *out
    // untouched, which is how defaults survive; a key that is present but empty is an error unless
    // allowEmpty is set.
    bool text(const QJsonObject &o, const QString &path, const char *key, QByteArray *out, bool required,
              bool allowEmpty = false)
    {
        const QJsonValue v = o.value(QLatin1String(key));
        const QString p = path + QLatin1Char('.') + QLatin1String(key);
        if (v.isUndefined())
            return required ? fail(p, QStringLiteral("missing")) : true;
        if (!v.isString())
            return fail(p, QStringLiteral("expected a text"));
        const QString s = v.toString();
        if (s.isEmpty() && !allowEmpty)
            return fail(p, QStringLiteral("must not be empty"));
        *out = s.toUtf8();
        return true;
    }

    // Both limits are inclusive. *out is written only after all checks, so a rejected number
    // leaves the earlier value there.
    bool number(const QJsonObject &o, const QString &path, const char *key, double *out, bool required,
                double min, double max)
    {
        const QJsonValue v = o.value(QLatin1String(key));
        const QString p = path + QLatin1Char('.') + QLatin1String(key);
        if (v.isUndefined())
            return required ? fail(p, QStringLiteral("missing")) : true;
        if (!v.isDouble())
            return fail(p, QStringLiteral("expected a number"));
        const double d = v.toDouble();
        if (!std::isfinite(d) || d < min || d > max)
            return fail(p, QStringLiteral("%1 is outside %2 … %3").arg(d).arg(min).arg(max));
        *out = d;
        return true;
    }

    // JSON has a single number type, so wholeness is tested on the double: 2.0 is accepted as 2,
    // while 2.5 is refused.
    bool integer(const QJsonObject &o, const QString &path, const char *key, int *out, bool required,
                 int min, int max)
    {
        const QJsonValue v = o.value(QLatin1String(key));
        const QString p = path + QLatin1Char('.') + QLatin1String(key);
        if (v.isUndefined())
            return required ? fail(p, QStringLiteral("missing")) : true;
        const double d = v.toDouble(std::nan(""));
        if (!v.isDouble() || d != std::floor(d))
            return fail(p, QStringLiteral("expected a whole number"));
        // Has to come before the conversion below: min and max are ints, so a value between them
        // is sure to fit.
        if (d < min || d > max)
            return fail(p, QStringLiteral("%1 is outside %2 … %3").arg(d).arg(min).arg(max));
        *out = int(d);
        return true;
    }

    // Has no "required" switch: an absent key always keeps the default. Only a JSON true or false
    // is accepted, not 0, 1 or a text.
    bool boolean(const QJsonObject &o, const QString &path, const char *key, bool *out)
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined())
            return true;
        if (!v.isBool())
            return fail(path + QLatin1Char('.') + QLatin1String(key), QStringLiteral("expected true or false"));
        *out = v.toBool();
        return true;
    }

    // Takes the value itself and not a key, so that array elements can be checked as well; the
    // caller supplies the full path for the message.
    bool object(const QJsonValue &v, const QString &path, QJsonObject *out)
    {
        if (!v.isObject())
            return fail(path, QStringLiteral("expected an object"));
        *out = v.toObject();
        return true;
    }

private:
    QString m_source;
    // May be null; not owned, and must stay valid as long as the reader is used.
    QString *m_error;
    bool m_failed = false;
};

// Reads run on after a failure, because the collector keeps the first error and the last line
// reports it. Only steps that build on a value just read return early.
bool readSettings(Reader &r, const QJsonObject &o, SimSettings *s)
{
    const QString path = QStringLiteral("settings");
    // Goes through a double because the reader yields doubles. The upper limit is 2^53 - 1, up to
    // which a double holds every whole number exactly, so the seed used is the one written in the
    // file.
    double seed = double(s->seed);
    r.number(o, path, "seed", &seed, false, 0, 9007199254740991.0);
    if (seed != std::floor(seed))
        return r.fail(path + QStringLiteral(".seed"), QStringLiteral("expected a whole number"));
    s->seed = quint64(seed);
    r.integer(o, path, "tickIntervalMs", &s->tickIntervalMs, false, 1, 60000);
    // Another way to give the tick interval, and it wins when both keys are present: 4 ticks per
    // second become 1000 / 4 = 250 ms. The variable stays 0 when the key is absent or refused. The
    // lower limit 0.0167 gives about 59880 ms, which keeps the result within the 60000 ms allowed
    // for tickIntervalMs.
    double ticksPerSecond = 0;
    r.number(o, path, "ticksPerSecond", &ticksPerSecond, false, 0.0167, 1000);
    if (ticksPerSecond > 0)
        s->tickIntervalMs = std::max(1, int(std::lround(1000.0 / ticksPerSecond)));
    r.integer(o, path, "ticksPerInstant", &s->ticksPerInstant, false, 1, 1000);
    r.boolean(o, path, "alwaysOpen", &s->alwaysOpen);
    r.integer(o, path, "minTrailingStep", &s->minTrailingStep, false, 1, 100000);
    r.integer(o, path, "maxTrailingStep", &s->maxTrailingStep, false, 1, 100000);
    r.text(o, path, "baseCurrency", &s->baseCurrency, false);
    // The setting is a QString but the reader writes UTF-8 bytes, so the default is converted
    // first and comes back unchanged when the key is absent.
    QByteArray url = s->reportUrlBase.toUtf8();
    r.text(o, path, "reportUrlBase", &url, false);
    s->reportUrlBase = QString::fromUtf8(url);
    r.number(o, path, "marginCallLevel", &s->marginCallLevel, false, 0, 100);
    r.integer(o, path, "defaultQueryDepth", &s->defaultQueryDepth, false, 1, 1000000);
    QByteArray ref;
    r.text(o, path, "referenceDate", &ref, false);
    // Still empty when the key is absent; the default date then stays.
    if (!ref.isEmpty()) {
        const QDate date = QDate::fromString(QString::fromLatin1(ref), Qt::ISODate);
        if (!date.isValid())
            return r.fail(path + QStringLiteral(".referenceDate"), QStringLiteral("expected a date yyyy-MM-dd"));
        // Stored as whole days since 1899-12-30, the OLE day number: 1970-01-01 gives 25569.
        s->referenceDate = double(QDate(1899, 12, 30).daysTo(date));
    }
    const QJsonValue depth = o.value(QLatin1String("queryDepth"));
    if (!depth.isUndefined()) {
        QJsonObject d;
        if (!r.object(depth, path + QStringLiteral(".queryDepth"), &d))
            return false;
        // The keys are timeframe names, which are not known in advance, so the object is walked
        // instead of asking for fixed keys. With {"m1": 500} the depth 500 is stored under "m1",
        // and other timeframes fall back to defaultQueryDepth.
        for (auto it = d.begin(); it != d.end(); ++it) {
            int n = 0;
            if (!r.integer(d, path + QStringLiteral(".queryDepth"), it.key().toLatin1().constData(), &n, true, 1,
                           1000000))
                return false;
            s->queryDepth.insert(it.key().toLatin1(), n);
        }
    }
    // Compared only after both have been read, so defaults take part: a configuration that gives
    // just minTrailingStep is held against the default maximum.
    if (s->minTrailingStep > s->maxTrailingStep)
        return r.fail(path + QStringLiteral(".minTrailingStep"), QStringLiteral("is above maxTrailingStep"));
    return !r.failed();
}

// Field checks come first, then the rules between fields. Those need valid input, hence the stop
// in between.
bool readInstrument(Reader &r, const QJsonObject &o, const QString &path, SimInstrument *i)
{
    r.text(o, path, "offerId", &i->offerId, true);
    r.text(o, path, "name", &i->name, true);
    r.integer(o, path, "digits", &i->digits, true, 0, 10);
    r.number(o, path, "pointSize", &i->pointSize, true, 1e-10, 1e6);
    r.number(o, path, "pipCost", &i->pipCost, true, 1e-9, 1e9);
    r.integer(o, path, "lotSize", &i->lotSize, false, 1, 100000000);
    r.text(o, path, "contractCurrency", &i->contractCurrency, true);
    r.integer(o, path, "instrumentType", &i->instrumentType, false, 0, 100);
    r.integer(o, path, "contractMultiplier", &i->contractMultiplier, false, 1, 1000000);
    r.number(o, path, "basePrice", &i->basePrice, true, 1e-9, 1e9);
    r.number(o, path, "volatility", &i->volatility, true, 0, 5);
    r.number(o, path, "spread", &i->spread, true, 0, 1e6);
    r.text(o, path, "tradingStatus", &i->tradingStatus, false);
    r.text(o, path, "subscriptionStatus", &i->subscriptionStatus, false);
    r.integer(o, path, "minQuantity", &i->minQuantity, false, 1, 2000000000);
    r.integer(o, path, "maxQuantity", &i->maxQuantity, false, 1, 2000000000);
    r.number(o, path, "mmr", &i->mmr, false, 0, 1e9);
    r.integer(o, path, "defaultSortOrder", &i->defaultSortOrder, false, 0, 1000000);
    r.integer(o, path, "usePreviousDailyBar", &i->usePreviousDailyBar, false, 0, 1000);
    // The precision below is computed from digits, so nothing may go on with a value that was
    // refused.
    if (r.failed())
        return false;
    // Also applies to the default when the key is absent, as do the subscription status and
    // quantity checks that follow.
    if (i->tradingStatus != "O" && i->tradingStatus != "C")
        return r.fail(path + QStringLiteral(".tradingStatus"), QStringLiteral("expected \"O\" or \"C\""));
    if (i->subscriptionStatus != "T" && i->subscriptionStatus != "D" && i->subscriptionStatus != "V")
        return r.fail(path + QStringLiteral(".subscriptionStatus"), QStringLiteral("expected \"T\", \"D\" or \"V\""));
    if (i->minQuantity > i->maxQuantity)
        return r.fail(path + QStringLiteral(".minQuantity"), QStringLiteral("is above maxQuantity"));
    // The model rounds quotes to the instrument's digits; a pip finer than that makes no sense.
    const double precision = std::pow(10.0, -i->digits);
    // With 5 digits the precision is 0.00001, so a pointSize of 0.0001 passes and 0.000001 is
    // refused. The factor 0.999 leaves room for rounding in pow(), so that a pointSize equal to
    // the last digit is not turned away.
    if (i->pointSize < precision * 0.999)
        return r.fail(path + QStringLiteral(".pointSize"), QStringLiteral("is finer than the digits allow"));
    // Nor does a price below the last digit: it would be quoted as 0.
    if (i->basePrice < precision * 0.999)
        return r.fail(path + QStringLiteral(".basePrice"),
                      QStringLiteral("%1 is below the quote precision %2").arg(i->basePrice).arg(precision));
    return true;
}

bool readAccount(Reader &r, const QJsonObject &o, const QString &path, SimAccount *a)
{
    r.text(o, path, "id", &a->id, true);
    r.text(o, path, "name", &a->name, false);
    // An empty name in the JSON is already an error, so this covers the absent key: the account
    // then shows its id.
    if (a->name.isEmpty())
        a->name = a->id;
    r.text(o, path, "kind", &a->kind, false);
    r.number(o, path, "balance", &a->balance, true, 0, 1e12);
    r.number(o, path, "leverage", &a->leverage, false, 1, 10000);
    // The inverse way to state leverage, which wins over the "leverage" key: a rate of 0.02 gives
    // 1 / 0.02 = 50. The limits 0.0001 and 1 match leverages of 10000 and 1, the range allowed
    // above.
    double marginRate = 0;
    r.number(o, path, "marginRate", &marginRate, false, 0.0001, 1);
    if (marginRate > 0)
        a->leverage = 1.0 / marginRate;
    r.integer(o, path, "baseUnitSize", &a->baseUnitSize, false, 1, 100000000);
    r.integer(o, path, "amountLimit", &a->amountLimit, false, 0, 2000000000);
    r.text(o, path, "maintenanceType", &a->maintenanceType, false);
    r.text(o, path, "leverageProfileId", &a->leverageProfileId, false, true);
    return !r.failed();
}

// Sub-sessions and accounts are both optional and leave empty lists when absent. Account ids are
// checked for their form only; parse() compares them with the configured accounts.
bool readLogin(Reader &r, const QJsonObject &o, const QString &path, SimLogin *l)
{
    r.text(o, path, "userId", &l->userId, true);
    r.text(o, path, "password", &l->password, true);
    r.text(o, path, "connection", &l->connection, false);
    r.boolean(o, path, "needChangePassword", &l->needChangePassword);
    r.text(o, path, "databaseName", &l->databaseName, false);
    if (r.failed())
        return false;
    const QJsonValue subs = o.value(QLatin1String("subSessions"));
    if (!subs.isUndefined()) {
        if (!subs.isArray())
            return r.fail(path + QStringLiteral(".subSessions"), QStringLiteral("expected an array"));
        const QJsonArray a = subs.toArray();
        for (int k = 0; k < a.size(); ++k) {
            const QString p = path + QStringLiteral(".subSessions[%1]").arg(k);
            QJsonObject so;
            if (!r.object(a.at(k), p, &so))
                return false;
            SimSubSession s;
            r.text(so, p, "id", &s.id, true);
            r.text(so, p, "name", &s.name, false);
            // The one sub-session field that may be given as an empty text.
            r.text(so, p, "pin", &s.pin, false, true);
            if (r.failed())
                return false;
            if (s.name.isEmpty())
                s.name = s.id;
            l->subSessions.append(s);
        }
    }
    const QJsonValue accounts = o.value(QLatin1String("accounts"));
    if (!accounts.isUndefined()) {
        if (!accounts.isArray())
            return r.fail(path + QStringLiteral(".accounts"), QStringLiteral("expected an array"));
        const QJsonArray a = accounts.toArray();
        for (int k = 0; k < a.size(); ++k) {
            if (!a.at(k).isString() || a.at(k).toString().isEmpty())
                return r.fail(path + QStringLiteral(".accounts[%1]").arg(k), QStringLiteral("expected an account id"));
            l->accounts.append(a.at(k).toString().toUtf8());
        }
    }
    return true;
}

// Reads a top-level array that must be present and hold at least one element. readOne fills one
// item and must have recorded an error in the reader when it returns false. Items are appended in
// file order, and after a failure *out may hold those read so far, so pass a vector that is
// dropped in that case.
template <typename T, typename F>
bool readArray(Reader &r, const QJsonObject &root, const char *key, QVector<T> *out, F readOne)
{
    const QJsonValue v = root.value(QLatin1String(key));
    const QString name = QLatin1String(key);
    if (!v.isArray())
        return r.fail(name, v.isUndefined() ? QStringLiteral("missing") : QStringLiteral("expected an array"));
    const QJsonArray a = v.toArray();
    if (a.isEmpty())
        return r.fail(name, QStringLiteral("must not be empty"));
    for (int k = 0; k < a.size(); ++k) {
        // Gives messages an exact place: the third account is "accounts[2]", and its readers add
        // ".id" and the like.
        const QString p = name + QStringLiteral("[%1]").arg(k);
        QJsonObject o;
        if (!r.object(a.at(k), p, &o))
            return false;
        // A new item for each element, so that no optional field carries over from the one before.
        T item;
        if (!readOne(r, o, p, &item))
            return false;
        out->append(item);
    }
    return true;
}

} // namespace

// The path doubles as the source name, so parse errors start with the file they come from. A file
// that cannot be opened gives false and leaves *out alone.
bool SimConfig::load(const QString &path, SimConfig *out, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("%1: cannot be read: %2").arg(path, file.errorString());
        return false;
    }
    return parse(file.readAll(), path, out, error);
}

// Separates text that is not JSON, reported with its offset, from valid JSON of the wrong shape.
// *out is written only on success, and error may be null.
bool SimConfig::readJsonObject(const QByteArray &json, const QString &sourceName, QJsonObject *out, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        if (error)
            *error = QStringLiteral("%1: not valid JSON at offset %2: %3")
                         .arg(sourceName, QString::number(parseError.offset), parseError.errorString());
        return false;
    }
    // An array at the top level is valid JSON too, so passing the parser is not enough.
    if (!doc.isObject()) {
        if (error)
            *error = QStringLiteral("%1: (top level): expected an object").arg(sourceName);
        return false;
    }
    *out = doc.object();
    return true;
}

bool SimConfig::parse(const QByteArray &json, const QString &sourceName, SimConfig *out, QString *error)
{
    QJsonObject root;
    if (!readJsonObject(json, sourceName, &root, error))
        return false;
    Reader r(sourceName, error);

    // Filled instead of *out, so that an error found halfway never leaves the caller with a partly
    // read configuration.
    SimConfig c;
    // Without a "settings" object all settings keep their defaults; the three arrays below, in
    // contrast, are required.
    const QJsonValue settings = root.value(QLatin1String("settings"));
    if (!settings.isUndefined()) {
        QJsonObject so;
        if (!r.object(settings, QStringLiteral("settings"), &so) || !readSettings(r, so, &c.settings))
            return false;
    }
    // Stops at the first array that fails, in the order instruments, accounts, logins.
    if (!readArray(r, root, "instruments", &c.instruments, readInstrument)
        || !readArray(r, root, "accounts", &c.accounts, readAccount)
        || !readArray(r, root, "logins", &c.logins, readLogin))
        return false;

    // Names and offer ids must each be unique because the lookups return the first match; a second
    // entry could never be reached. The two sets are separate, so a name is not compared with
    // offer ids.
    QSet<QByteArray> offerIds, names;
    for (int k = 0; k < c.instruments.size(); ++k) {
        SimInstrument &i = c.instruments[k];
        const QString p = QStringLiteral("instruments[%1]").arg(k);
        if (offerIds.contains(i.offerId))
            return r.fail(p + QStringLiteral(".offerId"), QStringLiteral("\"%1\" is used twice").arg(QString::fromUtf8(i.offerId)));
        if (names.contains(i.name))
            return r.fail(p + QStringLiteral(".name"), QStringLiteral("\"%1\" is used twice").arg(QString::fromUtf8(i.name)));
        offerIds.insert(i.offerId);
        names.insert(i.name);
        // 0 counts as "not set" and becomes the position in the file, counted from 1: the entry at
        // index 2 gets 3.
        if (i.defaultSortOrder == 0)
            i.defaultSortOrder = k + 1;
    }
    // Completed before the logins are looked at, since their account lists are checked against
    // this set.
    QSet<QByteArray> accountIds;
    for (int k = 0; k < c.accounts.size(); ++k) {
        if (accountIds.contains(c.accounts.at(k).id))
            return r.fail(QStringLiteral("accounts[%1].id").arg(k), QStringLiteral("\"%1\" is used twice").arg(QString::fromUtf8(c.accounts.at(k).id)));
        accountIds.insert(c.accounts.at(k).id);
    }
    QSet<QByteArray> users;
    for (int k = 0; k < c.logins.size(); ++k) {
        const SimLogin &l = c.logins.at(k);
        if (users.contains(l.userId))
            return r.fail(QStringLiteral("logins[%1].userId").arg(k), QStringLiteral("\"%1\" is used twice").arg(QString::fromUtf8(l.userId)));
        users.insert(l.userId);
        // Every account a login lists must exist; the message names both positions, for example
        // "logins[0].accounts[1]".
        for (int a = 0; a < l.accounts.size(); ++a)
            if (!accountIds.contains(l.accounts.at(a)))
                return r.fail(QStringLiteral("logins[%1].accounts[%2]").arg(k).arg(a),
                              QStringLiteral("unknown account \"%1\"").arg(QString::fromUtf8(l.accounts.at(a))));
    }
    *out = c;
    return true;
}

// Compares bytes exactly, so case matters; null when nothing matches. The pointer leads into the
// instruments list and is valid only while that list is neither changed nor destroyed, which holds
// for the other lookups here too.
const SimInstrument *SimConfig::instrumentByName(const QByteArray &name) const
{
    for (const SimInstrument &i : instruments)
        if (i.name == name)
            return &i;
    return nullptr;
}

const SimInstrument *SimConfig::instrumentByOfferId(const QByteArray &offerId) const
{
    for (const SimInstrument &i : instruments)
        if (i.offerId == offerId)
            return &i;
    return nullptr;
}

// The name is tried first, so a text that is one instrument's name and another's offer id finds
// the one with that name.
const SimInstrument *SimConfig::findInstrument(const QByteArray &nameOrOfferId) const
{
    if (const SimInstrument *i = instrumentByName(nameOrOfferId))
        return i;
    return instrumentByOfferId(nameOrOfferId);
}

// Returns null for an unknown id, so callers must test the result before using it.
const SimAccount *SimConfig::account(const QByteArray &id) const
{
    for (const SimAccount &a : accounts)
        if (a.id == id)
            return &a;
    return nullptr;
}

const SimLogin *SimConfig::login(const QByteArray &userId) const
{
    for (const SimLogin &l : logins)
        if (l.userId == userId)
            return &l;
    return nullptr;
}

// A timeframe without an entry of its own gets the default depth, and so does an unknown name;
// this never reports an error.
int SimConfig::queryDepth(const QByteArray &timeframe) const
{
    return settings.queryDepth.value(timeframe, settings.defaultQueryDepth);
}

} // namespace simbroker

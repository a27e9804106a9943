#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVector>

class QJsonObject;

namespace simbroker {

// One tradable instrument of the simulated broker.
struct SimInstrument
{
    QByteArray offerId;          // "1", "2", ... unique
    QByteArray name;             // "EUR/USD"
    int digits = 5;              // decimals of a quote
    double pointSize = 0.0001;   // one pip in price units
    // Account money for a move of one pip on one lot of `lotSize` units. A position's P/L is
    // pips * pip cost * amount / lotSize, with the pip cost the offer shows now: it follows the
    // rate of the pair that converts the quote currency (see PipCostTable). This value stands
    // where no pair does; for instruments other than currency pairs it is the pip cost at the
    // base prices.
    double pipCost = 0.1;
    int lotSize = 1000;          // units the pip cost refers to; also the trading base unit
    QByteArray contractCurrency; // "EUR"
    int instrumentType = 1;      // 1 forex, 2 index CFD, 3 commodity CFD, 4 metal (as the broker's categories)
    int contractMultiplier = 1;
    double basePrice = 1.0;      // typical bid around the reference date; the model wanders around it
    double volatility = 0.08;    // yearly volatility of the log price (0.08 = 8 %)
    double spread = 1.0;         // typical spread in pips (ask = bid + spread * pointSize)
    QByteArray tradingStatus = "O";       // "O" open, "C" closed (the weekend closes every instrument)
    QByteArray subscriptionStatus = "T";  // "T" subscribed, "D" not, "V" view only
    int minQuantity = 1000;      // units
    int maxQuantity = 50000000;  // units
    // Maintenance margin per lot in account money; 0 = notional / account leverage.
    double mmr = 0.0;
    int defaultSortOrder = 0;
    int usePreviousDailyBar = 1; // the per-instrument trading setting the program reads (0 = use the previous daily bar)
};

struct SimAccount
{
    QByteArray id;
    QByteArray name;
    QByteArray kind = "32";      // account kind as the broker writes it
    double balance = 50000.0;
    double leverage = 50.0;      // notional / margin, used where the instrument has no mmr
    int baseUnitSize = 1000;
    int amountLimit = 0;         // 0 = none; otherwise the largest order amount in units
    QByteArray maintenanceType = "Y";
    QByteArray leverageProfileId;
};

struct SimSubSession
{
    QByteArray id;
    QByteArray name;
    QByteArray pin;
};

struct SimLogin
{
    QByteArray userId;
    QByteArray password;                // UTF-8
    QByteArray connection = "Demo";     // compared case-insensitively
    QVector<SimSubSession> subSessions; // empty = none asked
    bool needChangePassword = false;
    QVector<QByteArray> accounts;       // ids of the accounts this login trades; empty = all
    QByteArray databaseName;            // name given with the session (shown as the database)
};

struct SimSettings
{
    quint64 seed = 20240611;
    int tickIntervalMs = 500;           // live ticks: one per instrument per interval (or "ticksPerSecond" in the file)
    int ticksPerInstant = 1;            // history ticks that share each instant, as a busy feed has them in a millisecond
    bool alwaysOpen = false;            // quotes keep moving during the weekend break
    int minTrailingStep = 10;           // pips
    int maxTrailingStep = 300;          // pips
    QByteArray baseCurrency = "USD";    // system property BASE_CRNCY
    QString reportUrlBase = QStringLiteral("http://127.0.0.1:8088/report");
    double marginCallLevel = 1.0;       // equity / used margin below which the margin call flag is "Y"
    double referenceDate = 45658.0;     // OLE date near which prices sit at their base price (2025-01-01)
    // Query depth (most rows per snapshot) per timeframe id; missing ids use defaultQueryDepth.
    QHash<QByteArray, int> queryDepth;
    int defaultQueryDepth = 300;
};

// The simulated broker's configuration, loaded from a JSON file:
//   {
//     "settings": {"seed": 20240611, "tickIntervalMs": 500 (or "ticksPerSecond": 2), "ticksPerInstant": 1,
//                  "alwaysOpen": false,
//                  "minTrailingStep": 10, "maxTrailingStep": 300, "baseCurrency": "USD",
//                  "reportUrlBase": "http://…", "marginCallLevel": 1.0, "referenceDate": "2025-01-01",
//                  "defaultQueryDepth": 300, "queryDepth": {"m1": 300, …}},
//     "instruments": [{"offerId", "name", "digits", "pointSize", "pipCost", "lotSize", "contractCurrency",
//                      "instrumentType", "contractMultiplier", "basePrice", "volatility", "spread" (pips),
//                      "tradingStatus", "subscriptionStatus", "minQuantity", "maxQuantity", "mmr",
//                      "defaultSortOrder", "usePreviousDailyBar"}, …],
//     "accounts": [{"id", "name", "kind", "balance", "leverage" or "marginRate", "baseUnitSize",
//                   "amountLimit", "maintenanceType", "leverageProfileId"}, …],
//     "logins": [{"userId", "password", "connection", "databaseName", "needChangePassword",
//                 "accounts": [ids], "subSessions": [{"id", "name", "pin"}]}, …]
//   }
// Fields the struct members give defaults for may be left out.
struct SimConfig
{
    SimSettings settings;
    QVector<SimInstrument> instruments;
    QVector<SimAccount> accounts;
    QVector<SimLogin> logins;

    // Loads and checks a file. On failure returns false and sets *error to a text naming the
    // file and the offending field (for example "simbroker.json: instruments[3].digits: ...").
    static bool load(const QString &path, SimConfig *out, QString *error);
    // Same from JSON text; `sourceName` is the name used in error texts.
    static bool parse(const QByteArray &json, const QString &sourceName, SimConfig *out, QString *error);
    // The top-level object of a JSON text of the broker's files; false with a text naming the
    // source and the fault when it is not valid JSON or not an object.
    static bool readJsonObject(const QByteArray &json, const QString &sourceName, QJsonObject *out, QString *error);

    const SimInstrument *instrumentByName(const QByteArray &name) const;
    const SimInstrument *instrumentByOfferId(const QByteArray &offerId) const;
    // By name or by offer id.
    const SimInstrument *findInstrument(const QByteArray &nameOrOfferId) const;
    const SimAccount *account(const QByteArray &id) const;
    const SimLogin *login(const QByteArray &userId) const;
    int queryDepth(const QByteArray &timeframe) const;
};

} // namespace simbroker

#pragma once

#include "platform/simbroker/ISimBrokerListener.h"
#include "platform/simbroker/SimBook.h"
#include "platform/simbroker/SimClock.h"
#include "platform/simbroker/SimConfig.h"
#include "platform/simbroker/SimHistory.h"
#include "platform/simbroker/SimRequest.h"
#include "platform/simbroker/SimRows.h"

#include <QByteArray>
#include <QString>
#include <QVector>
#include <memory>

namespace simbroker {

struct LoginResult
{
    bool ok = false;
    QString error;                      // text for a refused login
    QVector<SimSubSession> subSessions; // trading sub-sessions to choose from (pins left empty)
    bool needChangePassword = false;
    QByteArray databaseName;
};

// The simulated broker: prices, history, the seven tables and the trading engine. Thread-safe;
// every public call may come from any thread. No Qt event loop is needed.
class SimBroker
{
public:
    // The clock must outlive the broker. `seed` 0 takes the seed of the configuration.
    SimBroker(const SimConfig &config, const SimClock *clock, quint64 seed = 0);
    ~SimBroker();

    SimBroker(const SimBroker &) = delete;
    SimBroker &operator=(const SimBroker &) = delete;

    const SimConfig &config() const;
    const SimClock *clock() const;

    // ---- live ticks ----
    // The listener (may be null) gets the events of ticks. Not owned.
    void setListener(ISimBrokerListener *listener);
    // Starts the tick thread (real clock: ticks follow wall time; virtual clock: the thread
    // polls the clock every few milliseconds). stop() waits for it; the destructor stops too.
    void start();
    void stop();
    bool isRunning() const;
    // Processes every tick due up to the clock's now, delivers them to the listener and returns
    // them. With a virtual clock: advance the clock, then call tick().
    QVector<TableEvent> tick();

    // ---- session ----
    LoginResult login(const QByteArray &userId, const QByteArray &password, const QByteArray &connection);
    // After a login that listed sub-sessions: choose one; a wrong id or pin gives false and a text.
    bool selectSubSession(const QByteArray &id, const QByteArray &pin, QString *error);
    void logout();
    bool isLoggedIn() const;
    QByteArray currentUser() const;
    // Changes a login's password; an empty `oldPassword` skips the check of the old one.
    bool changePassword(const QByteArray &userId, const QByteArray &oldPassword,
                        const QByteArray &newPassword, QString *error);
    // Server time, OLE UTC; follows the clock unless stalled.
    double serverTime() const;
    // Property by name ("BASE_CRNCY", ...); empty when unknown.
    QByteArray systemProperty(const QByteArray &name) const;
    // The first day the broker has of an account, OLE UTC: the day it was funded, kept
    // records included; 0 for an unknown account. An account statement "of all time" starts
    // there.
    double firstDay(const QByteArray &accountId) const;
    // Account statement address; empty when the account is unknown or the dates are invalid.
    QByteArray reportUrl(const QByteArray &accountId, double fromOle, double toOle,
                         const QByteArray &format, const QByteArray &reportType,
                         const QByteArray &language) const;

    // ---- trading settings ----
    int minTrailingStep() const;
    int maxTrailingStep() const;
    int baseUnitSize(const QByteArray &instrument, const QByteArray &accountId) const;
    int minQuantity(const QByteArray &instrument, const QByteArray &accountId) const;
    int maxQuantity(const QByteArray &instrument, const QByteArray &accountId) const;
    double mmr(const QByteArray &instrument, const QByteArray &accountId) const;
    int usePreviousDailyBar(const QByteArray &instrument) const;

    // ---- tables (current rows, sorted by id) ----
    QVector<OfferState> offers() const;
    QVector<AccountState> accounts() const;
    QVector<OrderState> orders() const;
    QVector<TradeState> trades() const;
    QVector<ClosedTradeState> closedTrades() const;
    QVector<MessageState> messages() const;
    QVector<SummaryState> summaries() const;
    // Called by the layer above when it loads the tables: false (with the text) when a fault
    // was injected with failNextTableLoad().
    bool loadTables(QString *error);

    // ---- requests ----
    // Runs a request. A plain request gives one result; a batch gives one result per child
    // (in child order), none for the parent. Every executed map is recorded (the latest
    // few thousand).
    QVector<RequestResult> execute(const SimRequest &request);
    QVector<SimRequest> recordedRequests() const;
    void clearRecordedRequests();

    // ---- prices and history ----
    // Current quote of an instrument (name or offer id); false when unknown.
    bool quote(const QByteArray &instrument, double *bid, double *ask) const;
    // The model's quote at a time (OLE UTC), the one a live tick at that time shows.
    bool quoteAt(const QByteArray &instrument, double ole, double *bid, double *ask) const;
    // Whether the market is open at a time (the weekend break is closed unless alwaysOpen).
    bool isTradingTime(double ole) const;
    // t1 m1 m5 m15 m30 H1 H2 H3 H4 H6 H8 H12 D1 W1 M1; hours count from the trading day's start
    // (17:00 New York), minutes from the UTC hour.
    static QVector<SimTimeframe> timeframes();          // the catalogue with default depths
    QVector<SimTimeframe> timeframeCatalogue() const;   // with the configured query depths
    // Bars of a timeframe whose start lies in [fromOle, toOle] (0 or >= 949998 = unbounded;
    // `to` inclusive and clipped to now; from > to gives no rows), ascending, at most maxBars
    // (0 = the timeframe's query depth; capped at the query depth unless `applyQueryDepth` is
    // false; never above a million); the latest bars win when more exist. The bar in progress
    // is included with the quotes up to now. Weekend bars come only when the market moves then
    // (alwaysOpen) and includeWeekends is true. "t1" gives one bar per tick with
    // open = high = low = close. Unknown instrument or timeframe: *ok false and *error.
    QVector<SimBar> bars(const QByteArray &instrument, const QByteArray &timeframe, double fromOle,
                         double toOle, int maxBars, bool includeWeekends, bool *ok, QString *error,
                         bool applyQueryDepth = true) const;
    QVector<SimTick> ticks(const QByteArray &instrument, double fromOle, double toOle, int maxTicks,
                           bool *ok, QString *error) const;

    // ---- the kept accounts ----
    // Keeps the books in the file at `path` from now on: reads what it holds (a file that
    // cannot be used is renamed aside and a fresh account starts; the returned text says so
    // and a message row tells the user), then writes after each change, a burst of changes
    // once, on a thread of its own. Call once, before the first login. Without it the
    // accounts start afresh with every broker.
    QString keepAccountsIn(const QString &path);
    // Writes what has not been written yet, now (the destructor does too); false with a text
    // when the file cannot be written.
    bool flushAccounts(QString *error = nullptr);
    // The demo accounts start afresh, as the configuration describes them (ids go on from
    // where they were). Refused while logged in: the tables of a session would go stale.
    bool resetAccounts(QString *error);
    // Every account's rows taken at one moment, so a trade closing meanwhile is in all of
    // them or in none.
    SimBook book() const;

    // ---- fault injection (tests) ----
    // Drops the session: the listener hears onSessionLost(reconnects); with reconnects the
    // session comes back after `reconnectDelayMs` (onSessionRestored), otherwise it is logged out.
    void loseSession(bool reconnects, int reconnectDelayMs = 100);
    void setServerTimeStalled(bool stalled);
    void refuseNextLogin(const QString &text);
    // Requests with this command (empty = any) wait `ms` before they run.
    void delayRequests(const QByteArray &command, int ms);
    // The next `count` requests with this command (empty = any) fail with `text`.
    void failNextRequests(const QByteArray &command, int count, const QString &text);
    void failNextTableLoad(const QString &text);
    // The next request with this command (empty = any) is executed, but its answer and its
    // table changes never leave: the session is lost right after, as loseSession() does.
    void loseAnswerOfNext(const QByteArray &command, bool reconnects = true, int reconnectDelayMs = 100);
    // Every new order is refused with `text` while set (empty text = stop rejecting).
    void setRejectOrders(const QString &text);
    void clearFaults();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace simbroker

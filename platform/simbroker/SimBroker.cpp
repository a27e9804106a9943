/*
 * Runs a simulated broker: it turns a price model into timed quotes, feeds them to a trading
 * engine, and answers logins, table reads, order requests and history queries. A tick thread, or a
 * caller of tick(), advances the engine in fixed steps. The resulting table events are numbered
 * under one lock and handed to the listener after that lock is released. Requests change the same
 * engine under the same lock and return their events in the results. A separate writer thread
 * follows the engine's revision and saves the books. Test faults (delays, refusals, lost sessions)
 * are armed beforehand and take effect inside the ordinary calls.
 */
#include "platform/simbroker/SimBroker.h"

#include "platform/simbroker/AccountStore.h"
#include "platform/simbroker/BarCache.h"
#include "platform/simbroker/HistoryBuilder.h"
#include "platform/simbroker/MarketCalendar.h"
#include "platform/simbroker/PriceModel.h"
#include "platform/simbroker/StatementService.h"
#include "platform/simbroker/TradingEngine.h"

#include <QDateTime>
#include <QUrl>
#include <QUrlQuery>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>

namespace simbroker {

namespace {

// OLE dates at or above this are the SDK's "no date".
constexpr double kAbsentOle = 949998.0;
// When the clock jumps far ahead, only this many tick steps are replayed: many for a virtual
// clock (tests step through time), few for the wall clock (after a suspend, replaying hours of
// ticks would only hold the lock).
constexpr qint64 kMaxCatchUpSteps = 20000;
constexpr qint64 kMaxRealTimeCatchUpSteps = 100;
constexpr int kMaxRecordedRequests = 10000;
// However many rows are asked for, one answer holds at most this many (a few hundred MB).
constexpr int kMaxRowsPerAnswer = 1000000;
// Changes that come within this time of each other reach the kept file in one write.
constexpr int kAccountWriteDelayMs = 250;

// One armed failure for requests to come. execute() takes the first entry that matches and removes
// it once its count is used up, so entries that match the same command act in the order they were
// added.
struct RequestFault
{
    // Empty matches any command.
    QByteArray command;
    // Requests still to fail. failNextRequests() adds only positive counts, and the entry is
    // removed when this reaches 0.
    int count = 0;
    QString text;
};

} // namespace

// Shared state and its locks. Where locks nest, the order is `writeMutex`, then `mutex`, then
// `storeMutex`. `listenerMutex` is taken with `mutex` released, because a listener may call back
// into the broker and these mutexes are not recursive.
struct SimBroker::Private
{
    SimConfig config;
    // Not owned: the tick thread and most calls read it, so it must outlive the broker.
    const SimClock *clock = nullptr;
    // One per configured instrument, in the same order, so an instrument's index in the config is
    // also its index here. The cursors hold pointers to these elements, so the vector must not
    // change once the constructor has filled it.
    QVector<PriceModel> models;
    BarCache barCache;               // finished bars of the history walks

    mutable std::mutex mutex;        // books, session, faults, tick state
    // Held for the whole of a listener call, so setListener() waits for a running call to return.
    // A listener must therefore not call setListener() from inside a callback.
    std::mutex listenerMutex;        // keeps listener calls in order
    ISimBrokerListener *listener = nullptr;

    std::unique_ptr<TradingEngine> engine;
    QVector<PriceCursor> cursors;    // tick cursors, one per instrument (under `mutex`)
    // The last step already applied, a multiple of the tick interval. tick() continues from the
    // step after it.
    qint64 lastTickMs = 0;
    // Shared by ticks and requests, so events that reach a client by the two routes can be put
    // back in the order in which they happened.
    quint64 lastSequence = 0;        // of table events (under `mutex`)

    // Session.
    QHash<QByteArray, QByteArray> passwords;
    // Set from the configured logins and cleared by a password change. Like the passwords, it
    // lives only as long as this object, since SimBook has no place for either.
    QHash<QByteArray, bool> needChange;
    bool loggedIn = false;
    // `loggedIn` stays true during such a loss. execute() refuses requests while this is set, and
    // they work again after the restore without a new login.
    bool sessionDown = false;        // lost and not yet restored
    QByteArray user;
    // Set by login() when the user has sub-sessions and cleared by selectSubSession(). `loggedIn`
    // is false in between.
    QByteArray pendingUser;          // logged in, waiting for a sub-session
    bool serverTimeStalled = false;
    double stalledServerTime = 0;

    // Faults.
    QString refuseLoginText;
    bool refuseLogin = false;
    // Command to milliseconds. The empty key applies to each command, and the longer of the two
    // delays counts.
    QHash<QByteArray, int> delays;
    QVector<RequestFault> failures;
    bool failTableLoad = false;
    QString failTableLoadText;
    // Doubles as the switch: orders are rejected while it is not empty.
    QString rejectOrdersText;
    // The next request of this command (empty: any) runs, its answer is lost and the session
    // with it.
    bool loseAnswer = false;
    QByteArray loseAnswerCommand;
    bool loseAnswerReconnects = true;
    int loseAnswerDelayMs = 100;

    // Requests as they came in, a batch as one entry, including those that later failed.
    QVector<SimRequest> recorded;

    // Serves the account statements at the report addresses; made when the broker opens.
    std::unique_ptr<StatementService> statements;

    // The kept accounts: the file, and the writer that follows the engine's revision.
    QString storePath;
    // Started once by keepAccountsIn() and joined by the destructor.
    std::thread storeThread;
    std::mutex writeMutex;           // one write at a time, so an older copy never lands last
    std::mutex storeMutex;           // taken after `mutex`, never before it
    std::condition_variable storeWake;
    bool storeStopping = false;      // under storeMutex
    // Differs from `writtenRevision` while a save is due; that difference is what wakes the
    // writer.
    quint64 changedRevision = 0;     // under storeMutex: the engine's latest
    quint64 writtenRevision = 0;     // under storeMutex

    // Threads. Any thread may start, stop or lose the session, several at once (a session
    // logging in again while its owner stops the broker): `threadMutex` makes each of them
    // whole, so a thread object is never assigned or destroyed while its thread runs.
    std::mutex threadMutex;
    std::thread tickThread;
    // Lets start() and stop() recognise a call from within a tick, where joining the thread or
    // waiting for `threadMutex` would deadlock. The default id stands for no running thread.
    std::atomic<std::thread::id> tickThreadId{}; // while the tick thread runs
    // Ends the latest temporary session loss. It stays joinable after it has finished, until the
    // next such loss or the destructor joins it.
    std::thread restoreThread;
    std::atomic<bool> running{false};
    std::condition_variable wake;
    std::mutex wakeMutex;

    // Builds one quote per instrument for time `ms`. It moves the shared cursors, so callers hold
    // `mutex`; the constructor can do without, as no other thread exists yet.
    QVector<TradingEngine::Quote> quotesAt(qint64 ms)
    {
        QVector<TradingEngine::Quote> quotes;
        quotes.reserve(models.size());
        for (int i = 0; i < models.size(); ++i) {
            PriceCursor &c = cursors[i];
            const PriceModel &m = models.at(i);
            TradingEngine::Quote q;
            q.instrument = i;
            q.bid = m.bidPrice(c.quoteLogAt(ms));
            // The ask is derived from the converted bid, not from the model's raw value, so the
            // pair stays consistent with the bid shown.
            q.ask = m.askPrice(q.bid);
            qint64 day = MarketCalendar::tradingDay(ms);
            const bool weekend = !c.dayHasQuotes(day);
            if (weekend) {
                // On a day without quotes, step back to the last day that had some and show its
                // full range. If neither Sunday nor Saturday has quotes, a Sunday call goes back
                // two days and uses Friday's high and low.
                while (!c.dayHasQuotes(day))
                    --day;
                const LogBar d = c.day(day);
                q.low = m.bidPrice(d.l);
                q.high = m.bidPrice(d.h);
                q.volume = 0;
            } else {
                // High and low cover the day only up to `ms`, so they can widen as the day goes
                // on, while the volume is that of the current minute.
                const LogBar d = c.partialDay(ms);
                q.low = m.bidPrice(d.l);
                q.high = m.bidPrice(d.h);
                q.volume = c.partialMinute(ms).v;
            }
            quotes.append(q);
        }
        return quotes;
    }

    // Needs no lock: it reads only the settings, which stay as they are after construction.
    bool marketOpenAt(qint64 ms) const
    {
        return config.settings.alwaysOpen || !MarketCalendar::isWeekendBreak(ms);
    }

    // Call with `mutex` held, in the same locked stretch that made the events. Numbering them
    // later would let another thread's newer changes take the lower numbers.
    void stamp(QVector<TableEvent> &events)
    {
        for (TableEvent &e : events)
            e.sequence = ++lastSequence;
    }

    // With `mutex` held: wakes the writer when the books changed.
    void noteChange()
    {
        // No path means nothing is kept: either keepAccountsIn() was not called or it gave up on
        // the file.
        if (storePath.isEmpty())
            return;
        const quint64 revision = engine->revision();
        std::lock_guard<std::mutex> l(storeMutex);
        // Most quiet ticks end here: without a new revision there is no reason to wake the writer.
        if (revision == changedRevision)
            return;
        changedRevision = revision;
        storeWake.notify_one();
    }

    // Writes the books when they changed since the last write. The copy is taken under the
    // lock; the file is written outside it.
    bool writeAccounts(QString *error)
    {
        // Taken before `mutex`, so the copy itself is made inside the turn. If two callers copied
        // first and queued afterwards, the older copy could be written last.
        std::lock_guard<std::mutex> w(writeMutex);
        TradingEngine::KeptRows rows;
        quint64 revision = 0;
        {
            std::lock_guard<std::mutex> l(mutex);
            // Read in the same locked stretch as the rows, so the number describes exactly the
            // copy that is written.
            revision = engine->revision();
            {
                std::lock_guard<std::mutex> s(storeMutex);
                if (revision == writtenRevision)
                    return true;
            }
            rows = engine->rows();
        }
        // Turned into a book after `mutex` is released, so neither this step nor the disk holds up
        // ticks and requests.
        const SimBook book = rows.book();
        QString writeError;
        if (!AccountStore::write(storePath, book, &writeError)) {
            qWarning("Demo account not saved: %s", qPrintable(writeError));
            if (error)
                *error = writeError;
            return false;
        }
        std::lock_guard<std::mutex> s(storeMutex);
        // Set only after a successful write. A failed one leaves the old number, so the next call
        // sees the books as unsaved and tries again.
        writtenRevision = std::max(writtenRevision, revision);
        return true;
    }

    // Body of the writer thread. With `changedRevision` 7 and `writtenRevision` 5 it wakes, waits
    // out the delay, and writes whatever the books hold by then; changes 8 and 9 made during the
    // delay go into the same write. It returns on stopping without a last write, which the
    // destructor does.
    void runStore()
    {
        std::unique_lock<std::mutex> l(storeMutex);
        for (;;) {
            storeWake.wait(l, [this] { return storeStopping || changedRevision != writtenRevision; });
            if (storeStopping)
                return;
            // Let a burst of changes settle; stopping cuts the wait short (the owner writes then).
            if (storeWake.wait_for(l, std::chrono::milliseconds(kAccountWriteDelayMs), [this] { return storeStopping; }))
                return;
            // Remembered so that, after a failure, a change that arrived during the write can be
            // told from none.
            const quint64 wanted = changedRevision;
            // writeAccounts() locks `mutex` and then `storeMutex`. Keeping `storeMutex` here would
            // reverse that order and also lock it twice on this thread.
            l.unlock();
            const bool ok = writeAccounts(nullptr);
            l.lock();
            // A file that cannot be written is tried again at the next change, not in a loop.
            if (!ok && changedRevision == wanted)
                storeWake.wait(l, [this, wanted] { return storeStopping || changedRevision != wanted; });
        }
    }

    void deliver(const QVector<TableEvent> &events)
    {
        if (events.isEmpty())
            return;
        std::lock_guard<std::mutex> l(listenerMutex);
        if (listener)
            listener->onTableEvents(events);
    }
};

// Sets things up in order of need: models, cursors that point into them, the engine, its first
// quotes, and last the statement service, which is given the broker itself. No tick thread runs
// until start(). A seed of 0 keeps the configured one.
SimBroker::SimBroker(const SimConfig &config, const SimClock *clock, quint64 seed) : d(new Private)
{
    d->config = config;
    if (seed)
        d->config.settings.seed = seed;
    d->clock = clock;
    d->models.reserve(d->config.instruments.size());
    for (const SimInstrument &in : qAsConst(d->config.instruments))
        d->models.append(PriceModel(in, d->config.settings.seed, d->config.settings.referenceDate));
    // A second loop on purpose: the cursors take the addresses of models, so the vector has to be
    // complete first.
    for (int i = 0; i < d->models.size(); ++i)
        d->cursors.append(PriceCursor(&d->models.at(i), d->config.settings.alwaysOpen));
    for (const SimLogin &l : qAsConst(d->config.logins)) {
        d->passwords.insert(l.userId, l.password);
        d->needChange.insert(l.userId, l.needChangePassword);
    }
    d->engine.reset(new TradingEngine(d->config));
    // Must not go through SimBroker::changePassword(), which would lock the `mutex` that execute()
    // already holds. A returned text is the error; an empty one means success.
    d->engine->changePasswordHandler = [this](const QByteArray &pw) -> QString {
        // Runs with the lock held (from execute).
        if (!d->loggedIn)
            return QStringLiteral("Not logged in.");
        d->passwords[d->user] = pw;
        d->needChange[d->user] = false;
        return {};
    };
    const qint64 step = d->config.settings.tickIntervalMs;
    const qint64 now = clock->nowMs();
    // Rounds down to a whole step, also for times before 1970, where plain division would round
    // towards zero. With a step of 500, 1234 gives 1000 and -1 gives (-1 - 500 + 1) / 500 = -1, so
    // -500.
    d->lastTickMs = (now >= 0 ? now / step : (now - step + 1) / step) * step;
    d->engine->initQuotes(d->quotesAt(d->lastTickMs), d->lastTickMs, d->marketOpenAt(d->lastTickMs));
    d->statements.reset(new StatementService(*this, now));
}

// Shuts down in dependency order: the statement service, the ticks, a pending session restore, and
// then the writer, so the final save includes the last changes those threads made.
SimBroker::~SimBroker()
{
    // The statement listener reads the books: it goes first.
    d->statements.reset();
    stop();
    {
        std::lock_guard<std::mutex> t(d->threadMutex);
        if (d->tickThread.joinable())
            d->tickThread.join(); // stopped from the tick thread itself
        // A restore still pending sleeps out its delay first, so destruction can take that long.
        if (d->restoreThread.joinable())
            d->restoreThread.join();
    }
    // Joinable only if keepAccountsIn() started it. Without a kept file there is nothing to write.
    if (d->storeThread.joinable()) {
        {
            std::lock_guard<std::mutex> l(d->storeMutex);
            d->storeStopping = true;
        }
        d->storeWake.notify_all();
        d->storeThread.join();
        // The writer leaves without saving when told to stop, so changes still inside its delay
        // are written here. If nothing is new this returns at once.
        d->writeAccounts(nullptr);
    }
}

const SimConfig &SimBroker::config() const { return d->config; }
const SimClock *SimBroker::clock() const { return d->clock; }

// Waits for a call in progress. Once setListener(nullptr) has returned, the previous listener gets
// no more calls and may be destroyed.
void SimBroker::setListener(ISimBrokerListener *listener)
{
    std::lock_guard<std::mutex> l(d->listenerMutex);
    d->listener = listener;
}

// ---- ticks ----------------------------------------------------------------------------------

void SimBroker::start()
{
    // From a tick (a listener): the thread goes on. Never waits for the lock there, which a
    // stop() may hold while it waits for this thread.
    if (std::this_thread::get_id() == d->tickThreadId.load()) {
        // Undoes a stop() made earlier in the same tick: the loop tests `running` only after the
        // listener has returned.
        d->running = true;
        return;
    }
    std::lock_guard<std::mutex> t(d->threadMutex);
    if (d->running.load())
        return;
    // A thread told to stop from within itself has not been waited for yet.
    if (d->tickThread.joinable())
        d->tickThread.join();
    // Set before the thread exists, or its loop could see false and end at once.
    d->running = true;
    d->tickThread = std::thread([this] {
        // Stored by the thread itself before its first tick, so a listener called from that tick
        // is already recognised.
        d->tickThreadId = std::this_thread::get_id();
        const qint64 step = d->config.settings.tickIntervalMs;
        while (d->running.load()) {
            tick();
            qint64 waitMs = 5;
            if (d->clock->isRealTime()) {
                const qint64 now = d->clock->nowMs();
                // Sleeps to the next step boundary: with a step of 500 and the clock at 1234 it
                // waits 266 ms, until 1500. A virtual clock can be moved at any moment, so it is
                // polled every 5 ms instead.
                waitMs = std::max<qint64>(1, step - (now % step));
            }
            std::unique_lock<std::mutex> l(d->wakeMutex);
            d->wake.wait_for(l, std::chrono::milliseconds(waitMs), [this] { return !d->running.load(); });
        }
        // Cleared at the end because the system may give a finished thread's id to a new one,
        // which start() and stop() would then take for the tick thread.
        d->tickThreadId = std::thread::id();
    });
}

void SimBroker::stop()
{
    const auto wakeTicks = [this] {
        {
            // Looks idle but is needed. Passing through the mutex after `running` has changed
            // means the tick thread either has yet to test it or is already waiting. Otherwise the
            // notification could fall between its test and its wait, and stop() would last until
            // the wait timed out.
            std::lock_guard<std::mutex> l(d->wakeMutex);
        }
        d->wake.notify_all();
    };
    // A listener may stop the broker from a tick (its session ending there): the thread ends
    // by itself after this tick and is waited for by the next start or the destructor.
    if (std::this_thread::get_id() == d->tickThreadId.load()) {
        d->running = false;
        wakeTicks();
        return;
    }
    // Held during the join, so a concurrent start() cannot replace the thread object meanwhile.
    // The tick thread itself never gets here.
    std::lock_guard<std::mutex> t(d->threadMutex);
    d->running = false;
    wakeTicks();
    if (d->tickThread.joinable())
        d->tickThread.join();
}

bool SimBroker::isRunning() const { return d->running.load(); }

// Applies the steps that have become due since the last call and returns their events, which the
// listener has been given as well. It can be called directly, without start(), to drive the broker
// by hand. If no step is due it returns an empty list and calls no one.
QVector<TableEvent> SimBroker::tick()
{
    QVector<TableEvent> events;
    {
        std::lock_guard<std::mutex> l(d->mutex);
        const qint64 step = d->config.settings.tickIntervalMs;
        const qint64 now = d->clock->nowMs();
        const qint64 last = (now >= 0 ? now / step : (now - step + 1) / step) * step;
        qint64 t = d->lastTickMs + step;
        if (last < t)
            return events;
        const qint64 cap = d->clock->isRealTime() ? kMaxRealTimeCatchUpSteps : kMaxCatchUpSteps;
        // After a long jump the oldest steps are dropped, not the newest. With a step of 500 and a
        // cap of 100, `t` becomes last - 50000, and prices before that are not applied to orders.
        if ((last - t) / step > cap)
            t = last - cap * step;
        for (; t <= last; t += step) {
            const bool open = d->marketOpenAt(t);
            // The engine hears of an opening before the first quotes of that step, and of a
            // closing at the first closed step, after which quotes are skipped.
            if (open != d->engine->isMarketOpen())
                events += d->engine->setMarketOpen(open, t);
            if (!open)
                continue;
            events += d->engine->applyQuotes(d->quotesAt(t), t);
        }
        // Moves on even when the market was closed, so the closed steps are not walked again on
        // each call.
        d->lastTickMs = last;
        d->stamp(events);
        d->noteChange();
    }
    // Outside `mutex`, so the listener can read tables or send requests from its callback.
    d->deliver(events);
    return events;
}

// ---- session --------------------------------------------------------------------------------

LoginResult SimBroker::login(const QByteArray &userId, const QByteArray &password, const QByteArray &connection)
{
    // Checks run in order: an armed refusal, the password, then the connection name, which ignores
    // case. An armed refusal is used up by the first attempt, even one with a wrong password.
    std::lock_guard<std::mutex> l(d->mutex);
    LoginResult r;
    if (d->refuseLogin) {
        d->refuseLogin = false;
        r.error = d->refuseLoginText;
        return r;
    }
    const SimLogin *login = d->config.login(userId);
    if (!login || d->passwords.value(userId) != password) {
        r.error = QStringLiteral("Invalid user name or password.");
        return r;
    }
    if (QString::fromUtf8(login->connection).compare(QString::fromUtf8(connection), Qt::CaseInsensitive) != 0) {
        r.error = QStringLiteral("The connection \"%1\" is not available for this login.").arg(QString::fromUtf8(connection));
        return r;
    }
    r.ok = true;
    r.needChangePassword = d->needChange.value(userId);
    r.databaseName = login->databaseName.isEmpty() ? login->connection : login->databaseName;
    // Copied by value so the PIN can be blanked in the answer. selectSubSession() compares with
    // the configured one, which stays intact.
    for (SimSubSession s : login->subSessions) {
        s.pin.clear();
        r.subSessions.append(s);
    }
    d->engine->setAllowedAccounts(login->accounts);
    d->sessionDown = false;
    // Without sub-sessions the login is complete. Otherwise the user only waits, and execute()
    // refuses requests until a sub-session is chosen.
    if (r.subSessions.isEmpty()) {
        d->loggedIn = true;
        d->user = userId;
        d->pendingUser.clear();
    } else {
        d->loggedIn = false;
        d->pendingUser = userId;
    }
    return r;
}

// Second step of a login that has sub-sessions. A wrong PIN or an unknown id leaves `pendingUser`
// set, so the choice can be repeated without logging in again.
bool SimBroker::selectSubSession(const QByteArray &id, const QByteArray &pin, QString *error)
{
    std::lock_guard<std::mutex> l(d->mutex);
    const SimLogin *login = d->config.login(d->pendingUser);
    if (!login) {
        if (error)
            *error = QStringLiteral("No login is waiting for a trading session.");
        return false;
    }
    for (const SimSubSession &s : login->subSessions) {
        if (s.id != id)
            continue;
        if (s.pin != pin) {
            if (error)
                *error = QStringLiteral("Wrong PIN for trading session \"%1\".").arg(QString::fromUtf8(s.name));
            return false;
        }
        d->loggedIn = true;
        d->user = d->pendingUser;
        d->pendingUser.clear();
        return true;
    }
    if (error)
        *error = QStringLiteral("Unknown trading session \"%1\".").arg(QString::fromUtf8(id));
    return false;
}

// Also drops a login still waiting for its sub-session. Ticks and books go on unchanged, so open
// positions keep following the prices.
void SimBroker::logout()
{
    std::lock_guard<std::mutex> l(d->mutex);
    d->loggedIn = false;
    d->sessionDown = false;
    d->user.clear();
    d->pendingUser.clear();
}

bool SimBroker::isLoggedIn() const
{
    std::lock_guard<std::mutex> l(d->mutex);
    return d->loggedIn;
}

QByteArray SimBroker::currentUser() const
{
    std::lock_guard<std::mutex> l(d->mutex);
    return d->user;
}

// Works from the user id and needs no open session, so a login that has to change its password can
// do so before trading. Success also clears that flag.
bool SimBroker::changePassword(const QByteArray &userId, const QByteArray &oldPassword, const QByteArray &newPassword,
                               QString *error)
{
    std::lock_guard<std::mutex> l(d->mutex);
    if (!d->passwords.contains(userId)) {
        if (error)
            *error = QStringLiteral("Unknown user \"%1\".").arg(QString::fromUtf8(userId));
        return false;
    }
    if (!oldPassword.isEmpty() && d->passwords.value(userId) != oldPassword) {
        if (error)
            *error = QStringLiteral("The current password is wrong.");
        return false;
    }
    if (newPassword.isEmpty()) {
        if (error)
            *error = QStringLiteral("The new password must not be empty.");
        return false;
    }
    d->passwords[userId] = newPassword;
    d->needChange[userId] = false;
    return true;
}

// Time as an OLE date, that is, days with the time of day as a fraction. While stalled it repeats
// the moment of the stall, but ticks and requests still follow the real clock.
double SimBroker::serverTime() const
{
    std::lock_guard<std::mutex> l(d->mutex);
    if (d->serverTimeStalled)
        return d->stalledServerTime;
    return msToOle(d->clock->nowMs());
}

QByteArray SimBroker::systemProperty(const QByteArray &name) const
{
    if (name == "BASE_CRNCY")
        return d->config.settings.baseCurrency;
    return {};
}

// The day the account was funded, cut back to midnight: 10.75 days after the epoch becomes 10. An
// unknown account gives 0.
double SimBroker::firstDay(const QByteArray &accountId) const
{
    if (!d->config.account(accountId))
        return 0;
    const qint64 funded = d->statements->fundedMs(accountId);
    return msToOle(MarketCalendar::floorDiv(funded, MarketCalendar::MsPerDay) * MarketCalendar::MsPerDay);
}

// Builds the address of an account statement. The result is empty for an unknown account, for a
// missing or reversed date, or if the statement service cannot prepare the address. An unlisted
// language falls back to "enu" and an empty format to "xml".
QByteArray SimBroker::reportUrl(const QByteArray &accountId, double fromOle, double toOle, const QByteArray &format,
                                const QByteArray &reportType, const QByteArray &language) const
{
    if (!d->config.account(accountId))
        return {};
    // Stricter than the history calls: 0 and the "no date" value are refused here, because a
    // statement needs both ends.
    auto valid = [](double ole) { return std::isfinite(ole) && ole > 0 && ole < kAbsentOle; };
    if (!valid(fromOle) || !valid(toOle) || fromOle > toOle)
        return {};
    static const QList<QByteArray> languages = {"enu", "jpn", "fra", "esp", "cht", "chs", "rus"};
    const QByteArray lang = languages.contains(language) ? language : QByteArray("enu");
    QUrl url(d->config.settings.reportUrlBase);
    if (!d->statements->prepare(&url))
        return {};
    QUrlQuery q;
    auto date = [](double ole) {
        // Written in UTC: 45000.25 becomes 20230315T060000.
        return QDateTime::fromMSecsSinceEpoch(oleToMs(ole), Qt::UTC).toString(QStringLiteral("yyyyMMdd'T'hhmmss"));
    };
    q.addQueryItem(QStringLiteral("account"), QString::fromLatin1(accountId));
    q.addQueryItem(QStringLiteral("from"), date(fromOle));
    q.addQueryItem(QStringLiteral("to"), date(toOle));
    q.addQueryItem(QStringLiteral("format"), QString::fromLatin1(format.isEmpty() ? QByteArray("xml") : format));
    q.addQueryItem(QStringLiteral("type"), QString::fromLatin1(reportType));
    q.addQueryItem(QStringLiteral("lang"), QString::fromLatin1(lang));
    // Must follow the last addQueryItem(), since it works on the query as it stands; an item added
    // later would not be covered.
    d->statements->sign(&q);
    url.setQuery(q);
    return url.toEncoded();
}

// ---- trading settings -----------------------------------------------------------------------

int SimBroker::minTrailingStep() const { return d->config.settings.minTrailingStep; }
int SimBroker::maxTrailingStep() const { return d->config.settings.maxTrailingStep; }

// An unknown instrument gives 0. An unknown account falls back to the instrument's lot size, as
// the engine needs an account to work out its own unit.
int SimBroker::baseUnitSize(const QByteArray &instrument, const QByteArray &accountId) const
{
    const SimInstrument *in = d->config.findInstrument(instrument);
    const SimAccount *a = d->config.account(accountId);
    if (!in)
        return 0;
    if (!a)
        return in->lotSize;
    return d->engine->baseUnit(*in, *a);
}

int SimBroker::minQuantity(const QByteArray &instrument, const QByteArray &) const
{
    const SimInstrument *in = d->config.findInstrument(instrument);
    return in ? in->minQuantity : 0;
}

// The smaller of the two limits: an account limit of 50000 against an instrument maximum of 100000
// gives 50000. An account limit of 0 or less means none.
int SimBroker::maxQuantity(const QByteArray &instrument, const QByteArray &accountId) const
{
    const SimInstrument *in = d->config.findInstrument(instrument);
    if (!in)
        return 0;
    const SimAccount *a = d->config.account(accountId);
    return (a && a->amountLimit > 0) ? std::min(a->amountLimit, in->maxQuantity) : in->maxQuantity;
}

// Margin for one lot at the current ask, rounded to two decimals: 12.3456 becomes 1234.56, then
// 1235, then 12.35.
double SimBroker::mmr(const QByteArray &instrument, const QByteArray &accountId) const
{
    const SimInstrument *in = d->config.findInstrument(instrument);
    const SimAccount *a = d->config.account(accountId);
    if (!in || !a)
        return 0;
    double bid = 0, ask = 0;
    // Called before the lock is taken, because quote() locks `mutex` itself.
    quote(in->offerId, &bid, &ask);
    std::lock_guard<std::mutex> l(d->mutex);
    return std::round(d->engine->marginFor(*in, *a, in->lotSize, ask) * 100.0) / 100.0;
}

int SimBroker::usePreviousDailyBar(const QByteArray &instrument) const
{
    const SimInstrument *in = d->config.findInstrument(instrument);
    return in ? in->usePreviousDailyBar : 1;
}

// ---- tables ---------------------------------------------------------------------------------

QVector<OfferState> SimBroker::offers() const
{
    std::lock_guard<std::mutex> l(d->mutex);
    return d->engine->offers();
}

// Narrows the engine's rows to the accounts of the current login. An empty account list in the
// login means no restriction, and without a matching login the rows are left as they are.
QVector<AccountState> SimBroker::accounts() const
{
    std::lock_guard<std::mutex> l(d->mutex);
    QVector<AccountState> all = d->engine->accounts();
    const SimLogin *login = d->config.login(d->user);
    if (login && !login->accounts.isEmpty())
        all.erase(std::remove_if(all.begin(), all.end(),
                                 [login](const AccountState &a) { return !login->accounts.contains(a.accountId); }),
                  all.end());
    return all;
}

QVector<OrderState> SimBroker::orders() const
{
    std::lock_guard<std::mutex> l(d->mutex);
    return d->engine->orders();
}

QVector<TradeState> SimBroker::trades() const
{
    std::lock_guard<std::mutex> l(d->mutex);
    return d->engine->trades();
}

QVector<ClosedTradeState> SimBroker::closedTrades() const
{
    std::lock_guard<std::mutex> l(d->mutex);
    return d->engine->closedTrades();
}

QVector<MessageState> SimBroker::messages() const
{
    std::lock_guard<std::mutex> l(d->mutex);
    return d->engine->messages();
}

QVector<SummaryState> SimBroker::summaries() const
{
    std::lock_guard<std::mutex> l(d->mutex);
    return d->engine->summaries();
}

// Only reports an armed failure, once. The rows themselves come from the accessors above.
bool SimBroker::loadTables(QString *error)
{
    std::lock_guard<std::mutex> l(d->mutex);
    if (d->failTableLoad) {
        d->failTableLoad = false;
        if (error)
            *error = d->failTableLoadText;
        return false;
    }
    return true;
}

// ---- requests -------------------------------------------------------------------------------

QVector<RequestResult> SimBroker::execute(const SimRequest &request)
{
    int delayMs = 0;
    {
        std::lock_guard<std::mutex> l(d->mutex);
        // Kept for tests; bounded so a long-running program does not grow without end.
        if (d->recorded.size() >= kMaxRecordedRequests)
            d->recorded.remove(0, kMaxRecordedRequests / 2);
        // Recorded before any delay or fault, so a test sees the request even if it is refused. At
        // 10000 entries the oldest 5000 go first, and indexes into the list shift.
        d->recorded.append(request);
        const QVector<SimRequest> parts = request.children.isEmpty() ? QVector<SimRequest>{request} : request.children;
        for (const SimRequest &part : parts) {
            const QByteArray command = part.command();
            // A batch sleeps once, for its longest delay: with 200 ms for one part and 50 ms for
            // any command, it waits 200.
            delayMs = std::max(delayMs, std::max(d->delays.value(command), d->delays.value(QByteArray())));
        }
    }
    if (delayMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));

    // The lock was free during the sleep, so ticks went on. Session and faults are checked only
    // now: a session lost during the delay makes the request fail.
    std::unique_lock<std::mutex> l(d->mutex);
    const QVector<SimRequest> parts = request.children.isEmpty() ? QVector<SimRequest>{request} : request.children;
    QVector<RequestResult> results;
    bool loseSessionNow = false;
    for (const SimRequest &part : parts) {
        RequestResult r;
        r.requestId = part.requestId;
        const QByteArray command = part.command();
        r.responseType = command == "CreateOrder" ? CreateOrderResponse
                         : command == "UpdateMarginRequirements" ? MarginRequirementsResponse : CommandResponse;
        bool failed = false;
        // Armed failures come before the other checks, so one is used up even when the session is
        // down.
        for (int i = 0; i < d->failures.size(); ++i) {
            RequestFault &f = d->failures[i];
            if (f.count > 0 && (f.command.isEmpty() || f.command == command)) {
                r.error = f.text;
                // `f` refers into the list and is invalid after removeAt(). The text has been
                // copied already and the loop is left right away.
                if (--f.count == 0)
                    d->failures.removeAt(i);
                failed = true;
                break;
            }
        }
        if (!failed && !part.children.isEmpty()) {
            r.error = QStringLiteral("Batches cannot be nested.");
            failed = true;
        }
        if (!failed && command == "CreateOrder" && !d->rejectOrdersText.isEmpty()) {
            r.error = d->rejectOrdersText;
            failed = true;
        }
        if (!failed && (!d->loggedIn || d->sessionDown)) {
            r.error = QStringLiteral("The session is not connected.");
            failed = true;
        }
        if (failed) {
            results.append(r);
            continue;
        }
        results.append(d->engine->execute(part, d->clock->nowMs()));
        d->stamp(results.last().events);
        // Reached only by a part that really ran; a refused one leaves the fault armed. The
        // remaining parts of the batch still run, as the session is dropped after the loop.
        if (d->loseAnswer && (d->loseAnswerCommand.isEmpty() || d->loseAnswerCommand == command)) {
            // Executed, but the connection breaks before the answer leaves.
            d->loseAnswer = false;
            results.last().answerLost = true;
            loseSessionNow = true;
        }
    }
    d->noteChange();
    if (loseSessionNow) {
        const bool reconnects = d->loseAnswerReconnects;
        const int delayMs = d->loseAnswerDelayMs;
        // loseSession() locks `mutex` again and calls the listener, so the lock has to go first.
        // The two settings are copied while it is still held.
        l.unlock();
        loseSession(reconnects, delayMs);
    }
    return results;
}

QVector<SimRequest> SimBroker::recordedRequests() const
{
    std::lock_guard<std::mutex> l(d->mutex);
    return d->recorded;
}

void SimBroker::clearRecordedRequests()
{
    std::lock_guard<std::mutex> l(d->mutex);
    d->recorded.clear();
}

// ---- prices and history ---------------------------------------------------------------------

bool SimBroker::quote(const QByteArray &instrument, double *bid, double *ask) const
{
    const SimInstrument *in = d->config.findInstrument(instrument);
    if (!in)
        return false;
    std::lock_guard<std::mutex> l(d->mutex);
    const OfferState *o = d->engine->offer(in->offerId);
    if (!o)
        return false;
    if (bid)
        *bid = o->bid;
    if (ask)
        *ask = o->ask;
    return true;
}

// Works out the price for any moment from the model instead of reading the engine. It uses a
// cursor of its own, so it needs no lock and leaves the tick cursors where they are.
bool SimBroker::quoteAt(const QByteArray &instrument, double ole, double *bid, double *ask) const
{
    const SimInstrument *in = d->config.findInstrument(instrument);
    if (!in || !std::isfinite(ole))
        return false;
    // Relies on findInstrument() returning a pointer into `config.instruments`: the offset from
    // its start is the index of the matching model.
    const int index = int(in - d->config.instruments.constData());
    PriceCursor cursor(&d->models.at(index), d->config.settings.alwaysOpen);
    const double b = d->models.at(index).bidPrice(cursor.quoteLogAt(oleToMs(ole)));
    if (bid)
        *bid = b;
    if (ask)
        *ask = d->models.at(index).askPrice(b);
    return true;
}

bool SimBroker::isTradingTime(double ole) const
{
    return d->marketOpenAt(oleToMs(ole));
}

QVector<SimTimeframe> SimBroker::timeframes()
{
    return HistoryBuilder::catalogue();
}

// The general catalogue with this broker's configured depth filled in for each timeframe.
QVector<SimTimeframe> SimBroker::timeframeCatalogue() const
{
    QVector<SimTimeframe> list = HistoryBuilder::catalogue();
    for (SimTimeframe &tf : list)
        tf.queryDepth = d->config.queryDepth(tf.id);
    return list;
}

namespace {

// Turns two OLE dates into milliseconds. 0 or the "no date" value leaves that end open, so from 0
// to 45000 means everything up to that day. Negative and non-finite values are errors.
bool rangeFromOle(double fromOle, double toOle, qint64 *fromMs, qint64 *toMs, QString *error)
{
    if (!std::isfinite(fromOle) || !std::isfinite(toOle) || fromOle < 0 || toOle < 0) {
        if (error)
            *error = QStringLiteral("The date range is not valid.");
        return false;
    }
    *fromMs = (fromOle > 0 && fromOle < kAbsentOle) ? oleToMs(fromOle) : std::numeric_limits<qint64>::min();
    *toMs = (toOle > 0 && toOle < kAbsentOle) ? oleToMs(toOle) : std::numeric_limits<qint64>::max();
    return true; // a range whose start lies after its end simply holds no bars
}

} // namespace

// History rows for one instrument, worked out from the price model. `ok` starts false and turns
// true only at the end, so an empty list with `ok` set means a range without bars, not an error.
// `mutex` is not taken, so a long history walk does not hold up ticks.
QVector<SimBar> SimBroker::bars(const QByteArray &instrument, const QByteArray &timeframe, double fromOle, double toOle,
                               int maxBars, bool includeWeekends, bool *ok, QString *error, bool applyQueryDepth) const
{
    if (ok)
        *ok = false;
    const SimInstrument *in = d->config.findInstrument(instrument);
    if (!in) {
        if (error)
            *error = QStringLiteral("Unknown instrument \"%1\".").arg(QString::fromLatin1(instrument));
        return {};
    }
    int unit = 0, size = 0;
    if (!HistoryBuilder::parseTimeframe(timeframe, &unit, &size)) {
        if (error)
            *error = QStringLiteral("The timeframe \"%1\" is not supported.").arg(QString::fromLatin1(timeframe));
        return {};
    }
    qint64 fromMs, toMs;
    if (!rangeFromOle(fromOle, toOle, &fromMs, &toMs, error))
        return {};
    const int depth = d->config.queryDepth(timeframe);
    // With a depth of 300, a request for 5000 gets 300 if the depth applies and 5000 if not; 0 or
    // less asks for the depth itself.
    int count = maxBars <= 0 ? depth : (applyQueryDepth ? std::min(maxBars, depth) : maxBars);
    count = std::min(count, kMaxRowsPerAnswer);
    const int index = int(in - d->config.instruments.constData());
    PriceCursor cursor(&d->models.at(index), d->config.settings.alwaysOpen);
    const qint64 now = d->clock->nowMs();
    QVector<SimBar> out;
    if (unit == UnitTick) {
        const QVector<SimTick> ts =
            HistoryBuilder::ticks(cursor, fromMs, toMs, now, count, d->config.settings.tickIntervalMs,
                                  d->config.settings.ticksPerInstant);
        out.reserve(ts.size());
        for (const SimTick &t : ts) {
            SimBar b;
            b.date = t.date;
            // A tick has a single price per side, so all four bar prices are equal and each row
            // counts as a volume of 1.
            b.bidOpen = b.bidHigh = b.bidLow = b.bidClose = t.bid;
            b.askOpen = b.askHigh = b.askLow = b.askClose = t.ask;
            b.volume = 1;
            out.append(b);
        }
    } else {
        out = d->barCache.bars(cursor, index, unit, size, fromMs, toMs, now, count, includeWeekends);
    }
    if (ok)
        *ok = true;
    return out;
}

// Like bars(), but gives the ticks themselves. The configured "t1" depth serves only as the
// default when no maximum is given; an explicit maximum is limited by the row cap alone.
QVector<SimTick> SimBroker::ticks(const QByteArray &instrument, double fromOle, double toOle, int maxTicks, bool *ok,
                                 QString *error) const
{
    if (ok)
        *ok = false;
    const SimInstrument *in = d->config.findInstrument(instrument);
    if (!in) {
        if (error)
            *error = QStringLiteral("Unknown instrument \"%1\".").arg(QString::fromLatin1(instrument));
        return {};
    }
    qint64 fromMs, toMs;
    if (!rangeFromOle(fromOle, toOle, &fromMs, &toMs, error))
        return {};
    const int depth = d->config.queryDepth("t1");
    const int index = int(in - d->config.instruments.constData());
    PriceCursor cursor(&d->models.at(index), d->config.settings.alwaysOpen);
    const QVector<SimTick> out = HistoryBuilder::ticks(cursor, fromMs, toMs, d->clock->nowMs(),
                                                       maxTicks <= 0 ? depth : std::min(maxTicks, kMaxRowsPerAnswer),
                                                       d->config.settings.tickIntervalMs,
                                                       d->config.settings.ticksPerInstant);
    if (ok)
        *ok = true;
    return out;
}

// ---- the kept accounts ----------------------------------------------------------------------

QString SimBroker::keepAccountsIn(const QString &path)
{
    std::lock_guard<std::mutex> l(d->mutex);
    if (!d->storePath.isEmpty() || path.isEmpty())
        return {};
    QString notice;
    SimBook book;
    QString error;
    // A missing file leaves the engine's fresh books in place, and the file is first written when
    // something changes.
    switch (AccountStore::read(path, d->config, &book, &error)) {
    case AccountStore::Missing:
        break;
    case AccountStore::Read:
        d->engine->restore(book);
        break;
    case AccountStore::Unusable: {
        QString moveError;
        const QString aside = AccountStore::keepAside(path, &moveError);
        if (aside.isEmpty()) {
            // Writing over a file that could not be moved would lose it: keep nothing this run.
            notice = QStringLiteral("The demo account could not be read (%1) nor set aside (%2); a fresh account "
                                    "starts and this session's trades will not be kept.")
                         .arg(error, moveError);
            qWarning("%s", qPrintable(notice));
            d->engine->postMessage("Demo account not kept", notice.toLatin1(), d->clock->nowMs());
            // Leaves before `storePath` is set, so noteChange() and flushAccounts() do nothing and
            // the unreadable file stays untouched.
            return notice;
        }
        notice = QStringLiteral("The demo account could not be read (%1). The file was kept as %2 and a fresh "
                                "account starts.")
                     .arg(error, aside);
        qWarning("%s", qPrintable(notice));
        d->engine->postMessage("Demo account started afresh", notice.toLatin1(), d->clock->nowMs());
        break;
    }
    }
    d->storePath = path;
    {
        std::lock_guard<std::mutex> s(d->storeMutex);
        // What was read is what the file holds; a notice row is new and gets written.
        d->writtenRevision = notice.isEmpty() ? d->engine->revision() : 0;
        d->changedRevision = d->engine->revision();
    }
    // Started last, when the path and both revisions are in place. From here on the path does not
    // change, so the writer can read it without `mutex`.
    d->storeThread = std::thread([this] { d->runStore(); });
    return notice;
}

// Saves on the calling thread without waiting for the writer's delay. With no kept file there is
// nothing to do, and that counts as success.
bool SimBroker::flushAccounts(QString *error)
{
    {
        std::lock_guard<std::mutex> l(d->mutex);
        if (d->storePath.isEmpty())
            return true;
    }
    return d->writeAccounts(error);
}

// Needs a full logout: a login waiting for its sub-session blocks it too, as does a lost session
// that is due to return. The file follows through the writer, or sooner with flushAccounts().
bool SimBroker::resetAccounts(QString *error)
{
    std::lock_guard<std::mutex> l(d->mutex);
    if (d->loggedIn || !d->pendingUser.isEmpty()) {
        if (error)
            *error = QStringLiteral("Log out before resetting the demo account.");
        return false;
    }
    d->engine->resetBooks();
    d->noteChange();
    return true;
}

// A snapshot in the form that is kept. Only the copy of the rows needs the lock.
SimBook SimBroker::book() const
{
    TradingEngine::KeptRows rows;
    {
        std::lock_guard<std::mutex> l(d->mutex);
        rows = d->engine->rows();
    }
    return rows.book();
}

// ---- faults ---------------------------------------------------------------------------------

void SimBroker::loseSession(bool reconnects, int reconnectDelayMs)
{
    {
        std::lock_guard<std::mutex> l(d->mutex);
        d->sessionDown = reconnects;
        if (!reconnects) {
            d->loggedIn = false;
            d->user.clear();
        }
    }
    {
        std::lock_guard<std::mutex> l(d->listenerMutex);
        if (d->listener)
            d->listener->onSessionLost(reconnects);
    }
    if (reconnects) {
        // Reached only after onSessionLost() has returned, so the listener hears of this loss
        // before its restore. Joining the previous restore thread may wait out the rest of its
        // delay.
        std::lock_guard<std::mutex> t(d->threadMutex);
        if (d->restoreThread.joinable())
            d->restoreThread.join();
        d->restoreThread = std::thread([this, reconnectDelayMs] {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::max(0, reconnectDelayMs)));
            {
                std::lock_guard<std::mutex> l(d->mutex);
                // Cleared before the listener is told, so requests it sends from
                // onSessionRestored() are accepted. A logout in the meantime stands, since
                // `loggedIn` is not touched.
                d->sessionDown = false;
            }
            std::lock_guard<std::mutex> l(d->listenerMutex);
            if (d->listener)
                d->listener->onSessionRestored();
        });
    }
}

void SimBroker::setServerTimeStalled(bool stalled)
{
    std::lock_guard<std::mutex> l(d->mutex);
    // Stalling again while already stalled keeps the first frozen time.
    if (stalled && !d->serverTimeStalled)
        d->stalledServerTime = msToOle(d->clock->nowMs());
    d->serverTimeStalled = stalled;
}

void SimBroker::refuseNextLogin(const QString &text)
{
    std::lock_guard<std::mutex> l(d->mutex);
    d->refuseLogin = true;
    d->refuseLoginText = text;
}

// Sets the delay of a command, replacing an earlier one; 0 or less removes it. An empty command
// covers all of them.
void SimBroker::delayRequests(const QByteArray &command, int ms)
{
    std::lock_guard<std::mutex> l(d->mutex);
    if (ms > 0)
        d->delays.insert(command, ms);
    else
        d->delays.remove(command);
}

// Adds to the queue and does not replace what is there: two calls for the same command with counts
// 2 and 1 fail three requests, the first two with the first text. A count of 0 or less is ignored.
void SimBroker::failNextRequests(const QByteArray &command, int count, const QString &text)
{
    std::lock_guard<std::mutex> l(d->mutex);
    if (count > 0)
        d->failures.append({command, count, text});
}

void SimBroker::failNextTableLoad(const QString &text)
{
    std::lock_guard<std::mutex> l(d->mutex);
    d->failTableLoad = true;
    d->failTableLoadText = text;
}

// Stays in force until it is called with an empty text or the faults are cleared, unlike the
// one-time faults around it.
void SimBroker::setRejectOrders(const QString &text)
{
    std::lock_guard<std::mutex> l(d->mutex);
    d->rejectOrdersText = text;
}

// Only one such fault can be armed; a second call replaces the first.
void SimBroker::loseAnswerOfNext(const QByteArray &command, bool reconnects, int reconnectDelayMs)
{
    std::lock_guard<std::mutex> l(d->mutex);
    d->loseAnswer = true;
    d->loseAnswerCommand = command;
    d->loseAnswerReconnects = reconnects;
    d->loseAnswerDelayMs = reconnectDelayMs;
}

// Disarms faults that have not struck yet and lets the server time run again. A session already
// lost is not brought back, and the recorded requests stay.
void SimBroker::clearFaults()
{
    std::lock_guard<std::mutex> l(d->mutex);
    d->loseAnswer = false;
    d->serverTimeStalled = false;
    d->refuseLogin = false;
    d->delays.clear();
    d->failures.clear();
    d->failTableLoad = false;
    d->rejectOrdersText.clear();
}

} // namespace simbroker

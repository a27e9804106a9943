/*
 * Runs the SDK session on top of the simulated broker: login, choice of a sub-session, table
 * loading, requests, events, loss and recovery. Public calls mostly copy their arguments and post
 * a task; the do... methods then run one after another on the dispatcher's thread, where listeners
 * are also called. Engine events enter through BrokerHook and join the same queue, so they cannot
 * overtake a login or a table load in progress. m_mutex guards the status, listener lists,
 * credentials and table manager pointer, and is released before listeners or the broker are
 * called. Every queued task holds a reference to the session, which therefore outlives it.
 */
#include "platform/brokerconnect/Session.h"

#include "platform/brokerconnect/LoginRules.h"
#include "platform/brokerconnect/QuotesMgr.h"
#include "platform/brokerconnect/Requests.h"
#include "platform/brokerconnect/Responses.h"
#include "platform/brokerconnect/Rows.h"
#include "platform/brokerconnect/Tables.h"
#include "platform/brokerconnect/TimeConverter.h"
#include "platform/simbroker/SimBroker.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace brokerconnect {

// Receives the engine's own events and hands them to the session while it is alive.
class BrokerHook : public simbroker::ISimBrokerListener
{
public:
    // The session is kept as a plain pointer, not a counted one, so the hook does not keep the
    // session alive.
    explicit BrokerHook(Session *session) : m_session(session) {}

    void detach()
    {
        // Takes the same mutex as acquire, so this waits for an acquire in progress. Once it
        // returns, no engine callback can reach the session pointer any more.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_session = nullptr;
    }

    void onTableEvents(const QVector<simbroker::TableEvent> &events) override
    {
        // A successful acquire hands over one reference, and the post call that follows takes it
        // over. Each non-null result must therefore lead to exactly one such call: none would leak
        // the session, two would release it once too often.
        if (Session *s = acquire())
            s->postEngineEvents(events);
    }
    void onSessionLost(bool reconnects) override
    {
        if (Session *s = acquire())
            s->postSessionLost(reconnects);
    }
    void onSessionRestored() override
    {
        if (Session *s = acquire())
            s->postSessionRestored();
    }

private:
    Session *acquire()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The count may already have reached zero while the destructor is still waiting in detach.
        // tryAddRef then refuses, and the event is dropped instead of reviving a dying session.
        return m_session && m_session->tryAddRef() ? m_session : nullptr;
    }

    std::mutex m_mutex;
    Session *m_session;
};

namespace {

// Describes one sub-session the user can choose after login. The description repeats the name,
// since only an id and a name are known, and a PIN is asked for in every case.
class SessionDescriptor : public TThreadSafeAddRefImpl<IBCSessionDescriptor>
{
public:
    SessionDescriptor(const QByteArray &id, const QByteArray &name) : m_id(id), m_name(name) {}
    const char *getID() override { return m_id.constData(); }
    const char *getName() override { return m_name.constData(); }
    const char *getDescription() override { return m_name.constData(); }
    bool requiresPin() override { return true; }

private:
    const QByteArray m_id, m_name;
};

// A fixed list built from id and name pairs. Changes to the session's descriptors after
// construction do not show up in it.
class SessionDescriptors : public TThreadSafeAddRefImpl<IBCSessionDescriptorCollection>
{
public:
    explicit SessionDescriptors(const QVector<QPair<QByteArray, QByteArray>> &items)
    {
        for (const auto &item : items)
            m_items.append(BCPtr<IBCSessionDescriptor>(new SessionDescriptor(item.first, item.second)));
    }
    int size() override { return m_items.size(); }
    IBCSessionDescriptor *get(int index) override
    {
        if (index < 0 || index >= m_items.size())
            return nullptr;
        // The caller gets a reference of its own and has to release it; the collection keeps the
        // one it holds.
        m_items.at(index)->addRef();
        return m_items.at(index).get();
    }

private:
    QVector<BCPtr<IBCSessionDescriptor>> m_items;
};

// Translates the engine's kind of row change into the SDK's. A kind outside the three known ones
// becomes UpdateUnknown instead of being passed on as a bare number.
BCTableUpdateType updateTypeOf(int kind)
{
    switch (kind) {
    case simbroker::RowInserted: return Insert;
    case simbroker::RowUpdated: return Update;
    case simbroker::RowDeleted: return Delete;
    default: return UpdateUnknown;
    }
}

// Copies the text, so the result outlives the caller's buffer. Null becomes an empty array, and
// callers can test both cases with isEmpty.
QByteArray textOf(const char *text) { return text ? QByteArray(text) : QByteArray(); }

// A session that must change its password counts as connected and may send requests. SessionLost
// and Reconnecting do not count, so requests fail and events are dropped in those states.
bool isConnectedStatus(IBCSessionStatus::BCSessionStatus status)
{
    return status == IBCSessionStatus::Connected || status == IBCSessionStatus::ConnectedWithNeedToChangePassword;
}

// The broker's current bar is the last one when its period holds the server time.
void setLastBar(SnapshotData &data, const simbroker::SimTimeframe &tf, double serverTime)
{
    // Ticks, an empty bar list or an unknown server time leave the last-bar fields as they were.
    if (!data.isBar || data.bars.isEmpty() || serverTime <= 0)
        return;
    const simbroker::SimBar &last = data.bars.constLast();
    TimeConverter converter;
    // Candle periods are worked out in EST while bar dates are in UTC, so the start is converted
    // before the calculation and the end is converted back after it.
    const DATE estStart = converter.convert(last.date, IBCTimeConverter::UTC, IBCTimeConverter::EST);
    DATE start = 0, end = 0;
    if (!quotesmgr::CandlePeriod::getCandle(estStart, static_cast<BCTimeFrameUnit>(tf.unit), tf.size, -7, 0,
                                            start, end))
        return;
    const DATE utcEnd = converter.convert(end, IBCTimeConverter::EST, IBCTimeConverter::UTC);
    // With an hourly bar whose period runs from 10:00 to 11:00 UTC, a server time of 10:20 marks
    // it as the current bar. At 11:00 exactly the period is over and the bar is left as an
    // ordinary, finished one.
    if (serverTime < utcEnd) {
        data.lastBarTime = last.date;
        data.lastBarVolume = last.volume;
    }
}

} // namespace

// The hook is created with the session but not yet given to the broker; hookBroker does that once
// a login has succeeded.
Session::Session(std::shared_ptr<simbroker::SimBroker> broker)
    : m_broker(std::move(broker)), m_dispatcher(new Dispatcher("fc-session")),
      m_hook(std::make_shared<BrokerHook>(this))
{
}

// Order matters: the hook is cut off first, so that engine callbacks find no session. Then the
// broker loses its listener pointer before the hook itself is freed. Tasks hold references, so
// none posted through postAdopted can still be waiting to run when this starts.
Session::~Session()
{
    m_hook->detach();
    if (m_broker) {
        hookBroker(false);
        // Stops the broker only when this session started it; one that was already running at
        // login is left running.
        if (m_startedBroker)
            m_broker->stop();
    }
    // Stops the callback thread (or lets it end by itself when this runs on it).
    m_dispatcher.reset();
    // The program may still hold the manager from getTableManager, so it can outlive the session
    // and is detached here, not just released.
    if (m_tableManager)
        m_tableManager->detachListeners();
}

// Relaxed order is enough because the caller already holds a reference, so the object cannot
// vanish during the call.
long Session::addRef() { return m_refCount.fetch_add(1, std::memory_order_relaxed) + 1; }

long Session::release()
{
    // The new count is kept in a local variable because the object may be gone by the time it is
    // returned.
    const long count = m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (count == 0)
        delete this;
    return count;
}

// Adds a reference only if at least one is left. With a count of 1 and a release running at the
// same time, either the exchange to 2 wins and the release leaves 1, or the release reaches 0
// first and this returns false. A failed exchange reloads count, so the loop tests the fresh
// value.
bool Session::tryAddRef()
{
    long count = m_refCount.load(std::memory_order_acquire);
    while (count > 0) {
        if (m_refCount.compare_exchange_weak(count, count + 1, std::memory_order_acq_rel))
            return true;
    }
    return false;
}

void Session::post(std::function<void()> task)
{
    // The reference is taken on the calling thread, before the task is queued. Taken inside the
    // task it would come too late, because the program could release the session before the task
    // runs.
    addRef();
    postAdopted(std::move(task));
}

// Takes over a reference the caller already holds, where post adds a new one. Passing a task here
// without holding such a reference would release the session once too often.
void Session::postAdopted(std::function<void()> task)
{
    // The reference is dropped when the task has run, or when it is dropped unrun.
    struct Guard
    {
        explicit Guard(Session *session) : s(session) {}
        Guard(const Guard &) = delete;
        Guard &operator=(const Guard &) = delete;
        ~Guard() { s->release(); }
        Session *s;
    };
    // The closure has to be copyable to fit in a std::function, while the reference may be dropped
    // only once. Copies of the closure therefore share a single Guard, and the last copy to go
    // releases the session. That may be the final reference, in which case the session is deleted
    // on the dispatcher's thread.
    auto guard = std::make_shared<Guard>(this);
    m_dispatcher->post([guard, task = std::move(task)]() { task(); });
}

void Session::postEngineEvents(const QVector<simbroker::TableEvent> &events)
{
    // The events are captured by value, since the engine's vector need not live until the task
    // runs.
    postAdopted([this, events] { deliverEvents(events); });
}

void Session::postSessionLost(bool reconnects)
{
    postAdopted([this, reconnects] { doSessionLost(reconnects); });
}

void Session::postSessionRestored()
{
    postAdopted([this] { doSessionRestored(); });
}

// ---- listeners ----

void Session::subscribeSessionStatus(IBCSessionStatus *listener)
{
    // Null is ignored, and a listener already in the list is not added again, so one unsubscribe
    // is enough however often it was subscribed. The list holds a reference to each listener.
    if (!listener)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto &l : m_statusListeners)
        if (l.get() == listener)
            return;
    m_statusListeners.append(BCPtr<IBCSessionStatus>::retain(listener));
}

void Session::unsubscribeSessionStatus(IBCSessionStatus *listener)
{
    // Declared before the lock, so it is destroyed after the lock is released. If this was the
    // listener's last reference, its destructor runs without m_mutex held and may call the
    // session.
    BCPtr<IBCSessionStatus> dropped;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (int i = 0; i < m_statusListeners.size(); ++i)
        if (m_statusListeners.at(i).get() == listener) {
            dropped = m_statusListeners.takeAt(i);
            break;
        }
}

void Session::subscribeResponse(IBCResponseListener *listener)
{
    if (!listener)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto &l : m_responseListeners)
        if (l.get() == listener)
            return;
    m_responseListeners.append(BCPtr<IBCResponseListener>::retain(listener));
}

void Session::unsubscribeResponse(IBCResponseListener *listener)
{
    // Outlives the lock for the same reason as in unsubscribeSessionStatus.
    BCPtr<IBCResponseListener> dropped;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (int i = 0; i < m_responseListeners.size(); ++i)
        if (m_responseListeners.at(i).get() == listener) {
            dropped = m_responseListeners.takeAt(i);
            break;
        }
}

// Returns a copy so that callbacks can run without the lock, and a listener may subscribe or
// unsubscribe from inside one. The copy holds references, so a listener removed during a round of
// calls stays alive and may still receive that round.
QVector<BCPtr<IBCSessionStatus>> Session::statusListeners()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_statusListeners;
}

QVector<BCPtr<IBCResponseListener>> Session::responseListeners()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_responseListeners;
}

// Only records the choice. doLogin and doSessionRestored read the mode when they create a manager,
// so a call made later takes effect at the next login. The listener is kept only with
// TableManagerModeYes; another mode clears it.
void Session::useTableManager(BCTableManagerMode mode, IBCTableManagerListener *listener)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_tableManagerMode = mode;
    m_tableManagerListener = BCPtr<IBCTableManagerListener>::retain(mode == TableManagerModeYes ? listener
                                                                                                  : nullptr);
}

IBCTableManager *Session::getTableManager()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // There is no manager before a login with tables has been accepted, nor after a logout.
    // Otherwise the caller receives a reference of its own to release.
    if (!m_tableManager)
        return nullptr;
    m_tableManager->addRef();
    return m_tableManager.get();
}

// ---- status ----

IBCSessionStatus::BCSessionStatus Session::getSessionStatus()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_status;
}

bool Session::isConnected() { return isConnectedStatus(getSessionStatus()); }

DATE Session::getServerTime()
{
    const IBCSessionStatus::BCSessionStatus status = getSessionStatus();
    // In these two states no login has been completed, so the answer is 0. Other states,
    // Reconnecting among them, still ask the broker.
    if (status == IBCSessionStatus::Disconnected || status == IBCSessionStatus::Connecting)
        return 0.0;
    return m_broker->serverTime();
}

void Session::setStatus(IBCSessionStatus::BCSessionStatus status)
{
    {
        // The lock covers just the assignment. Listeners commonly ask for the status from inside
        // the callback, and since std::mutex is not recursive, calling them under the lock would
        // deadlock.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_status = status;
    }
    for (const auto &l : statusListeners())
        l->onSessionStatusChanged(status);
}

void Session::notifyLoginFailed(const QString &text)
{
    // The bytes live until the loop ends, so a listener that wants to keep the text has to copy
    // it.
    const QByteArray bytes = text.toLatin1();
    for (const auto &l : statusListeners())
        l->onLoginFailed(bytes.constData());
}

void Session::notifyTableManager(BCTableManagerStatus status)
{
    // Both pointers are copied as counted references, so the manager stays alive during the
    // callback even if the listener's action leads to its being dropped.
    BCPtr<IBCTableManagerListener> listener;
    BCPtr<TableManager> manager;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        listener = m_tableManagerListener;
        manager = m_tableManager;
    }
    if (!manager)
        return;
    // The manager changes state before the listener is told, so a listener that asks the manager
    // for its status sees the new one.
    manager->setStatus(status);
    if (listener)
        listener->onStatusChanged(status, manager.get());
}

void Session::notifyCompleted(const QByteArray &requestId, IBCResponse *response)
{
    // The response is lent for the duration of the call; a listener that needs it longer must add
    // a reference.
    for (const auto &l : responseListeners())
        l->onRequestCompleted(requestId.constData(), response);
}

void Session::notifyFailed(const QByteArray &requestId, const QString &error)
{
    const QByteArray text = error.toLatin1();
    for (const auto &l : responseListeners())
        l->onRequestFailed(requestId.constData(), text.constData());
}

// ---- login and logout ----

bool Session::login(const char *user, const char *password, const char *, const char *connection)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Login starts only from Disconnected. A true result means the attempt was accepted, not
        // that it succeeded: the outcome arrives later through the status listeners.
        if (m_status != IBCSessionStatus::Disconnected)
            return false;
        m_user = textOf(user);
        m_password = textOf(password);
        m_connection = textOf(connection);
        // Clears what an earlier login left behind, so that neither a later recovery nor the
        // descriptor list can use an old sub-session.
        m_subSessionId.clear();
        m_subSessionPin.clear();
        m_descriptors.clear();
        // Reported at once so that a second login before the first is handled is refused.
        m_status = IBCSessionStatus::Connecting;
    }
    post([this] { doLogin(); });
    return true;
}

void Session::doLogin()
{
    // login has set this status without telling anyone; the listeners hear of it here, on the
    // dispatcher's thread.
    setStatus(IBCSessionStatus::Connecting);
    QByteArray user, password, connection;
    bool withTables = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        user = m_user;
        password = m_password;
        connection = m_connection;
        withTables = m_tableManagerMode == TableManagerModeYes;
    }

    const simbroker::LoginResult result = m_broker->login(user, password, connection);
    if (!result.ok) {
        // The reason is reported before the Disconnected status, so a listener already has the
        // text when it sees the login end.
        notifyLoginFailed(result.error.isEmpty() ? QStringLiteral("Login failed") : result.error);
        setStatus(IBCSessionStatus::Disconnected);
        return;
    }
    if (withTables) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // The manager exists in its loading state before the session reports itself connected,
            // so a listener can fetch it from the callback for that status.
            m_tableManager = new TableManager;
        }
        notifyTableManager(TablesLoading);
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_needChangePassword = result.needChangePassword;
        m_descriptors.clear();
        for (const auto &sub : result.subSessions)
            m_descriptors.append(qMakePair(sub.id, sub.name));
        // A login without sub-sessions still offers one descriptor when the database name is
        // known. A name of "Demo", for instance, gives one entry with "Demo" as both id and name,
        // and the login goes on without a choice.
        if (result.subSessions.isEmpty() && !result.databaseName.isEmpty())
            m_descriptors.append(qMakePair(result.databaseName, result.databaseName));
    }
    if (!result.subSessions.isEmpty()) {
        // The status listener chooses inside its callback (setTradingSession).
        setStatus(IBCSessionStatus::TradingSessionRequested);
        return;
    }
    finishLogin();
}

IBCSessionDescriptorCollection *Session::getTradingSessionDescriptors()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Null tells the caller that there is nothing to list; an empty collection is not returned.
    if (m_descriptors.isEmpty())
        return nullptr;
    return new SessionDescriptors(m_descriptors);
}

void Session::setTradingSession(const char *sessionId, const char *pin)
{
    // Both texts are copied now, because the caller's buffers may be gone when the task runs.
    const QByteArray id = textOf(sessionId), p = textOf(pin);
    post([this, id, p] { doSelectSubSession(id, p); });
}

void Session::doSelectSubSession(const QByteArray &id, const QByteArray &pin)
{
    // Only the first choice counts. If setTradingSession is called twice, the first task has
    // already moved the status on, and the second returns here.
    if (getSessionStatus() != IBCSessionStatus::TradingSessionRequested)
        return;
    QString error;
    if (!m_broker->selectSubSession(id, pin, &error)) {
        // A refused choice ends the whole login: the broker is logged out and the table manager
        // dropped, and the program has to call login again to retry.
        m_broker->logout();
        dropTableManager();
        notifyLoginFailed(error.isEmpty() ? QStringLiteral("The trading session could not be chosen") : error);
        setStatus(IBCSessionStatus::Disconnected);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Kept so that doSessionRestored can choose the same sub-session again without asking the
        // user.
        m_subSessionId = id;
        m_subSessionPin = pin;
    }
    finishLogin();
}

// Connects the hook to the broker or removes it. Switching off when nothing is hooked does
// nothing, so the destructor may call it after a logout has already done so. Switching off does
// not stop the broker.
void Session::hookBroker(bool on)
{
    if (on) {
        // The listener is set before the engine starts, so events from its very first step are
        // received.
        m_broker->setListener(m_hook.get());
        m_hooked = true;
        if (!m_broker->isRunning()) {
            m_broker->start();
            m_startedBroker = true;
        }
    } else if (m_hooked) {
        m_broker->setListener(nullptr);
        m_hooked = false;
    }
}

void Session::finishLogin()
{
    // Hooking comes before the table load so that no change falls between the snapshot and the
    // first event. Events arriving meanwhile are queued behind this task and are handled once the
    // tables are filled.
    hookBroker(true);
    bool needChange = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        needChange = m_needChangePassword;
    }
    setStatus(needChange ? IBCSessionStatus::ConnectedWithNeedToChangePassword : IBCSessionStatus::Connected);
    loadTables();
}

void Session::loadTables()
{
    BCPtr<TableManager> manager;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        manager = m_tableManager;
    }
    // Without a table manager the session is already fully usable, and events are simply told to
    // the response listeners.
    if (!manager)
        return;
    QString error;
    if (!m_broker->loadTables(&error)) {
        notifyTableManager(TablesLoadFailed);
        return;
    }
    // Builds the row objects for one table and hands them over in a single call, then marks that
    // table as refreshed. The overall TablesLoaded status follows only after the last table, and
    // deliverEvents applies nothing to the tables before then.
    auto fill = [&](BCTable table, const auto &rows) {
        QVector<BCPtr<IBCRow>> made;
        made.reserve(rows.size());
        for (const auto &row : rows)
            made.append(BCPtr<IBCRow>(makeRow(simbroker::AnyRow(row))));
        manager->data(table)->fill(made);
        manager->data(table)->setStatus(TableStatusRefreshed);
    };
    fill(Offers, m_broker->offers());
    fill(Accounts, m_broker->accounts());
    fill(Orders, m_broker->orders());
    fill(Trades, m_broker->trades());
    fill(ClosedTrades, m_broker->closedTrades());
    fill(Messages, m_broker->messages());
    fill(Summary, m_broker->summaries());
    notifyTableManager(TablesLoaded);
}

void Session::dropTableManager()
{
    // Receives the session's reference and, being declared before the lock, releases it after the
    // unlock. A program that still holds the manager keeps its object.
    BCPtr<TableManager> manager;
    std::lock_guard<std::mutex> lock(m_mutex);
    manager = m_tableManager;
    m_tableManager = nullptr;
}

void Session::logout()
{
    post([this] { doLogout(); });
}

void Session::doLogout()
{
    const IBCSessionStatus::BCSessionStatus status = getSessionStatus();
    // A logout while disconnected or already disconnecting has nothing to do. It does act during a
    // pending sub-session choice, which is how a program gives up on one.
    if (status == IBCSessionStatus::Disconnected || status == IBCSessionStatus::Disconnecting)
        return;
    setStatus(IBCSessionStatus::Disconnecting);
    // Unhooked before the broker logs out, so its closing events are not received. Events already
    // in the queue are dropped by deliverEvents, because the status is no longer a connected one.
    hookBroker(false);
    m_broker->logout();
    dropTableManager();
    setStatus(IBCSessionStatus::Disconnected);
}

void Session::doSessionLost(bool reconnects)
{
    if (!isConnected())
        return;
    // Listeners see SessionLost and then Reconnecting even when no reconnection follows; in that
    // case Disconnected comes right after them.
    setStatus(IBCSessionStatus::SessionLost);
    setStatus(IBCSessionStatus::Reconnecting);
    // When the broker will reconnect, the hook stays in place, since onSessionRestored arrives
    // through it. The table manager also stays until the restore replaces it.
    if (!reconnects) {
        hookBroker(false);
        m_broker->logout();
        dropTableManager();
        setStatus(IBCSessionStatus::Disconnected);
    }
}

void Session::doSessionRestored()
{
    // A restore is acted on only while waiting for one. If the user has logged out in the
    // meantime, the status is Disconnected and the event is ignored.
    if (getSessionStatus() != IBCSessionStatus::Reconnecting)
        return;
    QByteArray user, password, connection, subId, subPin;
    bool withTables = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        user = m_user;
        password = m_password;
        connection = m_connection;
        subId = m_subSessionId;
        subPin = m_subSessionPin;
        withTables = m_tableManagerMode == TableManagerModeYes;
    }
    // The broker may have kept its login through the interruption; the saved credentials are used
    // only when it has not.
    if (!m_broker->isLoggedIn()) {
        const simbroker::LoginResult result = m_broker->login(user, password, connection);
        QString error = result.error;
        bool ok = result.ok;
        // A fresh login may ask for a sub-session again, and the one chosen before is selected
        // with its saved PIN.
        if (ok && !result.subSessions.isEmpty())
            ok = m_broker->selectSubSession(subId, subPin, &error);
        if (!ok) {
            hookBroker(false);
            dropTableManager();
            setStatus(IBCSessionStatus::Disconnected);
            return;
        }
    }
    if (withTables) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Recovery makes a new manager instead of refilling the old one. A program holding the
            // old object has to take the new one, which its table manager listener receives with
            // TablesLoading.
            m_tableManager = new TableManager;
        }
        notifyTableManager(TablesLoading);
    }
    finishLogin();
}

// ---- factories ----

IBCLoginRules *Session::getLoginRules() { return new LoginRules(this); }

IBCRequestFactory *Session::getRequestFactory() { return new RequestFactory(m_broker); }

IBCResponseReaderFactory *Session::getResponseReaderFactory() { return new ResponseReaderFactory; }

IBCTimeConverter *Session::getTimeConverter() { return new TimeConverter; }

// ---- requests ----

void Session::sendRequest(IBCRequest *request)
{
    // Only requests built by this library can be sent. Null or another implementation of the
    // interface fails the cast and is ignored without an answer.
    auto *r = dynamic_cast<Request *>(request);
    if (!r)
        return;
    // Holds the request until the task has run, so the program may release its own reference right
    // after sending.
    BCPtr<Request> held = BCPtr<Request>::retain(r);
    post([this, held] { doSend(held.get()); });
}

void Session::doSend(Request *request)
{
    if (!isConnected()) {
        const QString error = QStringLiteral("The session is not connected");
        // A group is answered through its children, because results are reported under their ids.
        // A group of three orders sent while disconnected thus gives three failures, and a single
        // order gives one under its own id.
        if (request->kind == Request::OrderKind && !request->children.isEmpty()) {
            for (const auto &child : request->children)
                notifyFailed(child->id(), error);
        } else {
            notifyFailed(request->id(), error);
        }
        return;
    }
    switch (request->kind) {
    case Request::OrderKind: doSendOrder(request); break;
    case Request::SnapshotKind: doSendSnapshot(request); break;
    case Request::RefreshKind: doSendRefresh(request); break;
    }
}

void Session::doSendOrder(Request *request)
{
    const QByteArray command = request->sim.command();
    // One request can yield several results, each with its own request id, and each is answered
    // separately: one order of a group may fail while the others go through.
    const QVector<simbroker::RequestResult> results = m_broker->execute(request->sim);
    for (const auto &result : results) {
        // The broker simulates an answer that never arrives, so the listeners are told neither
        // success nor failure.
        if (result.answerLost)
            continue;
        if (!result.ok) {
            notifyFailed(result.requestId, result.error.isEmpty() ? QStringLiteral("The request was refused")
                                                                  : result.error);
            continue;
        }
        BCResponseType type = CommandResponse;
        if (result.responseType == simbroker::CreateOrderResponse)
            type = CreateOrderResponse;
        else if (command == "UpdateMarginRequirements")
            type = MarginRequirementsResponse;
        BCPtr<Response> response(new Response(type, result.requestId));
        response->orderId = result.orderId;
        // The completion goes out before the table changes it caused, so the program knows the
        // order id when the matching row appears. The events are delivered directly, not posted,
        // since this already runs on the dispatcher's thread.
        notifyCompleted(result.requestId, response.get());
        if (!result.events.isEmpty())
            deliverEvents(result.events);
    }
}

void Session::doSendSnapshot(Request *request)
{
    // A defect found in the request is reported as a failure here, before the broker is asked for
    // market data.
    if (!request->defect.isEmpty()) {
        notifyFailed(request->id(), request->defect);
        return;
    }
    auto data = std::make_shared<SnapshotData>();
    bool ok = false;
    QString error;
    // Ticks have their own list and broker call. isBar is written only in this branch; the bar
    // branch relies on its default.
    if (request->timeframe.unit == simbroker::UnitTick) {
        data->isBar = false;
        data->ticks = m_broker->ticks(request->instrument, request->from, request->to, request->maxBars, &ok, &error);
    } else {
        data->bars = m_broker->bars(request->instrument, request->timeframe.id, request->from, request->to,
                                    request->maxBars, request->includeWeekends, &ok, &error);
        setLastBar(*data, request->timeframe, m_broker->serverTime());
    }
    if (!ok) {
        notifyFailed(request->id(), error.isEmpty() ? QStringLiteral("No market data") : error);
        return;
    }
    BCPtr<Response> response(new Response(MarketDataSnapshot, request->id()));
    // The response shares ownership of the data, so the prices stay readable for as long as the
    // response is held.
    response->snapshot = data;
    notifyCompleted(request->id(), response.get());
}

void Session::doSendRefresh(Request *request)
{
    // Uses the same builder as LoginRules, so a refresh and a table response obtained at login
    // have the same form. A null result becomes a failure, so the request is still answered.
    BCPtr<IBCResponse> response(LoginRules::tableResponse(*m_broker, request->table, request->id()));
    if (!response) {
        notifyFailed(request->id(), QStringLiteral("The table cannot be refreshed"));
        return;
    }
    notifyCompleted(request->id(), response.get());
}

// Applies changes to the loaded tables and tells the response listeners about them. It serves both
// engine events and the events that an order brings with it.
void Session::deliverEvents(const QVector<simbroker::TableEvent> &events)
{
    if (events.isEmpty() || !isConnected())
        return;
    BCPtr<TableManager> manager;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        manager = m_tableManager;
    }
    // Until the tables are loaded, and in sessions without a manager, changes are told to the
    // listeners but not applied.
    const bool tablesReady = manager && manager->getStatus() == TablesLoaded;
    BCPtr<Response> updates(new Response(TablesUpdates, QByteArray()));
    updates->updates.reserve(events.size());
    updates->serverTime = m_broker->serverTime();
    for (const auto &event : events) {
        const BCTable table = static_cast<BCTable>(event.table);
        // Relies on Offers being the first and Summary the last table value; an event for a table
        // outside that range is skipped.
        if (table < Offers || table > Summary)
            continue;
        // The table gets a full row, while listeners get a partial one for an offer update. If
        // just the bid changed, the stored row has every column valid and the told row only Bid
        // and OfferID. In other cases both pointers share one object, which works because rows do
        // not change.
        BCPtr<IBCRow> stored(makeRow(event, false));
        BCPtr<IBCRow> told = table == Offers && event.kind == simbroker::RowUpdated
                                    ? BCPtr<IBCRow>(makeRow(event, true))
                                    : stored;
        // A change the table does not accept is not told either, so listeners and tables stay in
        // step. Deletions are the exception and are told whatever the table answers.
        if (tablesReady && !manager->data(table)->apply(event, stored, told) && event.kind != simbroker::RowDeleted)
            continue;
        updates->updates.append(TableUpdate{table, updateTypeOf(event.kind), told});
    }
    for (const auto &l : responseListeners())
        l->onTablesUpdates(updates.get());
}

// ---- report address ----

int Session::getReportURL(char *buffer, int bufferSize, IBCAccountRow *account, DATE from, DATE to,
                          const char *format, const char *reportType, const char *langID, long)
{
    // The buffer starts as an empty string, so a caller that overlooks a 0 result does not read
    // old contents.
    if (buffer && bufferSize > 0)
        buffer[0] = '\0';
    if (!account || !account->getAccountID() || !isConnected())
        return 0;
    // NaN and infinite dates are refused before any comparison. The order of the bounds is checked
    // only when both are given, so a start date with an end of 0 passes.
    if (!std::isfinite(from) || !std::isfinite(to) || from < 0 || to < 0 || (from > 0 && to > 0 && from > to))
        return 0;
    static const char *const languages[] = {"enu", "jpn", "fra", "esp", "cht", "chs", "rus"};
    QByteArray language = textOf(langID);
    if (language.isEmpty())
        language = "enu";
    bool knownLanguage = false;
    // The language must match exactly, so "ENU" is refused, whereas the format is lowered first
    // and "PDF" is accepted. Null or empty values fall back to "enu" and "xml".
    for (const char *l : languages)
        knownLanguage = knownLanguage || language == l;
    QByteArray fmt = textOf(format).toLower();
    if (fmt.isEmpty())
        fmt = "xml";
    if (!knownLanguage || (fmt != "xml" && fmt != "html" && fmt != "pdf" && fmt != "xls"))
        return 0;
    QByteArray type = textOf(reportType);
    if (type.isEmpty())
        type = "REPORT_NAME_CUSTOMER_ACCOUNT_STATEMENT";
    // A report type is a name: nothing in it may change the address it goes into.
    for (char c : type)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
            return 0;
    // 0 leaves a bound open: up to now, and from the first day the broker has of the account.
    const QByteArray accountId = textOf(account->getAccountID());
    // The end is settled first because the start depends on it: if the account's first day lies
    // after the requested end, the start is pulled back to the end and the range stays in order.
    if (to == 0)
        to = m_broker->serverTime();
    if (from == 0)
        from = std::min(m_broker->firstDay(accountId), to);
    const QByteArray url = m_broker->reportUrl(accountId, from, to, fmt, type, language);
    if (url.isEmpty())
        return 0;
    // The size counts the terminating zero. For an address of 120 characters a null buffer returns
    // 121, a buffer of 120 bytes returns 0 and stays an empty string, and one of 121 bytes is
    // filled. A caller can therefore ask for the size first and call again.
    const int needed = url.size() + 1;
    if (!buffer)
        return needed;
    if (bufferSize < needed)
        return 0;
    std::memcpy(buffer, url.constData(), static_cast<size_t>(needed));
    return needed;
}

} // namespace brokerconnect

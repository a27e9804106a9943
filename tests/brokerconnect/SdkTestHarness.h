/*
 * Builds a simulated trading session for tests and collects what its callbacks report. A Harness
 * loads a configuration, then makes a virtual clock, a broker that reads it and a session on that
 * broker, in this order, and lets go of them in reverse. A test subscribes the recorders it needs;
 * their callbacks store statuses, answers and table events under a mutex, and the test reads them
 * back through locked getters, polling with waitFor where it must wait. Reference-counted objects
 * handed to a callback are kept with a reference of their own, so they can be examined after it
 * returns.
 */
#pragma once

// A session on a simulated broker that runs on a virtual clock, and listeners that record
// what the SDK tells them (and on which thread).

#include "platform/brokerconnect/BrokerConnect.h"
#include "platform/simbroker/SimBroker.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <QTest>
#include <QVector>

#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

namespace sdktest {

// A copy that shares nothing with the original, made under the owner's lock, so that the
// test thread never reads data the SDK thread may still write.
template <class Container>
Container deepCopy(const Container &c)
{
    Container copy = c;
    // Qt containers share one buffer until somebody writes; detaching here splits them while the
    // caller still holds the lock. BCPtr elements are copied as pointers, so both containers still
    // refer to the same objects.
    copy.detach();
    return copy;
}

// Runs the event loop until the condition holds; false when it still fails after the time-out.
inline bool waitFor(const std::function<bool()> &condition, int timeoutMs = 5000)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the clock, so one that already holds returns at once, without
    // running the event loop. It runs on the calling thread and may be evaluated many times, so it
    // should have no side effects.
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QTest::qWait(5);
    }
    return true;
}

// Wednesday 15 January 2025, 14:00 UTC.
constexpr qint64 kStartMs = 1736949600000LL;

struct Harness
{
    std::shared_ptr<simbroker::VirtualClock> clock;
    std::shared_ptr<simbroker::SimBroker> broker;
    BCPtr<IBCSession> session;

    static bool config(simbroker::SimConfig *config, QString *error,
                       const QString &path = QStringLiteral(VANTOREL_TEST_DATA "/simbroker-test.json"))
    {
        return simbroker::SimConfig::load(path, config, error);
    }

    // With `accountsPath`, the broker keeps its accounts in that file; `configPath` names
    // another configuration than the usual three instruments.
    bool init(QString *error, const QString &accountsPath = QString(), const QString &configPath = QString())
    {
        simbroker::SimConfig config;
        // The local variable hides the static function of the same name, hence the Harness::
        // prefix. An empty path selects the function's default file; a load failure returns before
        // the clock, broker or session is made.
        if (configPath.isEmpty() ? !Harness::config(&config, error) : !Harness::config(&config, error, configPath))
            return false;
        clock = std::make_shared<simbroker::VirtualClock>(kStartMs);
        // A session released while its callback thread still has work ends there, later, and
        // keeps the broker until then: the broker keeps the clock it reads.
        std::shared_ptr<simbroker::VirtualClock> kept = clock;
        // The broker gets a bare clock pointer, so the deleter's captured copy is what keeps the
        // clock alive: it is destroyed after the broker has been deleted, however late that
        // happens.
        broker.reset(new simbroker::SimBroker(config, clock.get()), [kept](simbroker::SimBroker *b) { delete b; });
        if (!accountsPath.isEmpty()) {
            const QString notice = broker->keepAccountsIn(accountsPath);
            // A non-empty notice counts as failure, and no session is created.
            if (!notice.isEmpty()) {
                *error = notice;
                return false;
            }
        }
        session = CBCTransport::createSession(broker);
        return session != nullptr;
    }
    // Releases the user before what it uses. These are just the harness's own references: if a
    // session still at work holds the broker, broker and clock live on until it ends.
    ~Harness()
    {
        session = nullptr;
        broker.reset();
        clock.reset();
    }
};

// Thread ids seen by a recorder; none may be the test's own thread.
class ThreadLog
{
public:
    // Callbacks call this before they take their recorder's mutex, so the two locks are not held
    // together. The set keeps one entry per thread, however many callbacks arrive.
    void note()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_threads.insert(std::this_thread::get_id());
    }
    bool includes(std::thread::id id)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_threads.count(id) > 0;
    }
    // Worth checking together with includes(), which is also false for the test's thread when no
    // callback came at all.
    bool empty()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_threads.empty();
    }

private:
    std::mutex m_mutex;
    std::set<std::thread::id> m_threads;
};

class StatusRecorder : public brokerconnect::TThreadSafeAddRefImpl<IBCSessionStatus>
{
public:
    // With a session and a sub-session id, the recorder chooses the sub-session inside the
    // status callback, as the program does.
    IBCSession *session = nullptr;
    // Like `session`, these are read in the callback without the lock, so set them before logging
    // in. `session` is a bare pointer that holds no reference; the caller must keep the session
    // alive.
    QByteArray subSessionId, pin;
    ThreadLog threads;

    void onSessionStatusChanged(BCSessionStatus status) override
    {
        threads.note();
        // The choice is made before m_mutex is taken: the mutex is not recursive, so a status
        // callback arriving on this thread from within setTradingSession would otherwise deadlock.
        // If no descriptor has the wanted id, nothing is chosen and the status is still recorded.
        if (status == TradingSessionRequested && session) {
            BCPtr<IBCSessionDescriptorCollection> descriptors(session->getTradingSessionDescriptors());
            for (int i = 0; descriptors && i < descriptors->size(); ++i) {
                BCPtr<IBCSessionDescriptor> d(descriptors->get(i));
                if (subSessionId == d->getID())
                    session->setTradingSession(subSessionId.constData(), pin.constData());
            }
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        m_statuses.append(int(status));
    }
    void onLoginFailed(const char *error) override
    {
        threads.note();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_failures.append(QString::fromLatin1(error));
    }
    QVector<int> statuses()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return deepCopy(m_statuses);
    }
    // The newest status, or -1 when none has been recorded since the start or the last clear().
    int last()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_statuses.isEmpty() ? -1 : m_statuses.constLast();
    }
    QStringList failures()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return deepCopy(m_failures);
    }
    // Forgets statuses and failures but keeps the thread log.
    void clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_statuses.clear();
        m_failures.clear();
    }

private:
    std::mutex m_mutex;
    QVector<int> m_statuses;
    QStringList m_failures;
};

class ResponseRecorder : public brokerconnect::TThreadSafeAddRefImpl<IBCResponseListener>
{
public:
    ThreadLog threads;

    void onRequestCompleted(const char *requestId, IBCResponse *response) override
    {
        threads.note();
        std::lock_guard<std::mutex> lock(m_mutex);
        // The response is borrowed for the length of the call, so retain() adds a reference, and
        // the id is copied into the key. A second completion with the same id replaces the first.
        m_completed.insert(QByteArray(requestId), BCPtr<IBCResponse>::retain(response));
    }
    void onRequestFailed(const char *requestId, const char *error) override
    {
        threads.note();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_failed.insert(QByteArray(requestId), QString::fromLatin1(error));
    }
    void onTablesUpdates(IBCResponse *data) override
    {
        threads.note();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_updates.append(BCPtr<IBCResponse>::retain(data));
    }
    BCPtr<IBCResponse> completed(const QByteArray &id)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_completed.value(id);
    }
    // True for either outcome, so a wait on it also ends when the request fails. After that, a
    // null completed() means the reason is in failure().
    bool isAnswered(const QByteArray &id)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_completed.contains(id) || m_failed.contains(id);
    }
    QString failure(const QByteArray &id)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_failed.value(id);
    }
    QVector<BCPtr<IBCResponse>> updates()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return deepCopy(m_updates);
    }

private:
    std::mutex m_mutex;
    QHash<QByteArray, BCPtr<IBCResponse>> m_completed;
    QHash<QByteArray, QString> m_failed;
    QVector<BCPtr<IBCResponse>> m_updates;
};

class TableManagerRecorder : public brokerconnect::TThreadSafeAddRefImpl<IBCTableManagerListener>
{
public:
    ThreadLog threads;

    void onStatusChanged(BCTableManagerStatus status, IBCTableManager *manager) override
    {
        threads.note();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_statuses.append(int(status));
        // The latest manager replaces the earlier one and stays referenced until the recorder
        // itself is gone; manager() is null before the first callback.
        m_manager = BCPtr<IBCTableManager>::retain(manager);
    }
    QVector<int> statuses()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return deepCopy(m_statuses);
    }
    BCPtr<IBCTableManager> manager()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_manager;
    }

private:
    std::mutex m_mutex;
    QVector<int> m_statuses;
    BCPtr<IBCTableManager> m_manager;
};

struct TableEventRecord
{
    int kind; // 0 added, 1 changed, 2 deleted
    int table;
    QByteArray rowId;
    // A counted reference to the row, not a copy of its fields.
    BCPtr<IBCRow> row;
};

class TableRecorder : public brokerconnect::TThreadSafeAddRefImpl<IBCTableListener>
{
public:
    ThreadLog threads;

    void onAdded(const char *rowID, IBCRow *row) override { record(0, rowID, row); }
    void onChanged(const char *rowID, IBCRow *row) override { record(1, rowID, row); }
    void onDeleted(const char *rowID, IBCRow *row) override { record(2, rowID, row); }
    void onStatusChanged(BCTableStatus) override {}

    QVector<TableEventRecord> events()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return deepCopy(m_events);
    }
    // Goes through events(), which locks m_mutex itself, so this method must not hold it. Each
    // match adds 1: count(1, Offers) gives the number of recorded changes to offer rows.
    int count(int kind, int table)
    {
        int n = 0;
        for (const auto &e : events())
            n += e.kind == kind && e.table == table;
        return n;
    }

private:
    void record(int kind, const char *rowID, IBCRow *row)
    {
        threads.note();
        std::lock_guard<std::mutex> lock(m_mutex);
        // The table type is read from the row, which must therefore not be null; it lets one
        // recorder serve several tables.
        m_events.append({kind, int(row->getTableType()), QByteArray(rowID), BCPtr<IBCRow>::retain(row)});
    }

    std::mutex m_mutex;
    QVector<TableEventRecord> m_events;
};

} // namespace sdktest

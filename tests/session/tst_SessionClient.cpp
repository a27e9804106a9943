/*
 * Drives the session client, through its facade, against a fake SDK session. A test sets a status
 * as the SDK would; the client gets it through a queued relay, changes its state, emits signals
 * and calls login or logout on the fake session, which records the calls for the test to count.
 * The heartbeat monitor and the connection watchdog can both log in again unasked, so many tests
 * shorten their timers and check that exactly one login results. Because the relay is queued,
 * events have to run between a status and the checks on it, and a check that nothing happened
 * needs the queue emptied first.
 */
#include "common/TestMain.h"

#include "FakeSdk.h"
#include "LogRecorder.h"

#include "platform/brokerconnect/Tables.h"
#include "session/AbstractReply.h"
#include "session/PasswordCipher.h"
#include "session/QBrokerConnect.h"
#include "session/ResponseManager.h"
#include "session/SessionClient.h"
#include "session/SessionConnectionWatchdog.h"
#include "session/SessionHeartbeatMonitor.h"
#include "session/SessionHeartbeatSender.h"
#include "session/SessionProfile.h"
#include "session/StoredPassword.h"

#include "marketdata/PriceUpdateObservable.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QThread>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <thread>

using namespace haverlund::brokerconnect;
using hvdata::session::SessionState;
using Status = IBCSessionStatus::BCSessionStatus;

namespace {

// A facade on a fake session, with the program log recorded.
struct Fixture {
    // Declared before the facade, which is given its raw pointer, so the session outlives the
    // facade when the fixture goes.
    BCPtr<fakesdk::Session> session{new fakesdk::Session};
    std::shared_ptr<yarlow::Log> log;
    std::shared_ptr<LogRecorder> records;
    std::unique_ptr<QBrokerConnect> facade;

    // The log has to exist before the facade, which takes it in its constructor. Messages written
    // from then on end up in records.
    Fixture()
    {
        std::tie(log, records) = LogRecorder::make();
        facade.reset(new QBrokerConnect(log, session.get()));
    }
    ~Fixture() { facade.reset(); }

    SessionClient *client() const { return facade->sessionClient(); }

    // Sets a status as the SDK would and lets the queued relay arrive.
    void status(Status s)
    {
        // The first round of events delivers the relayed status; the second runs what its handlers
        // queued in turn. With only one, a test could read the counters too early.
        session->setStatus(s);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    // Runs every call queued to the client so far (queued calls run in order): what they
    // would have started has started once this returns true.
    bool flush() const
    {
        // Returns false if the marker call has not run within 5 seconds, so callers wrap it in
        // QVERIFY. It is meant for checks that no login followed: without it such a check could
        // pass merely because the login was still queued.
        bool done = false;
        QMetaObject::invokeMethod(client(), [&done] { done = true; }, Qt::QueuedConnection);
        return QTest::qWaitFor([&done] { return done; }, 5000);
    }
};

// A session that, like the SDK, keeps every status listener subscribed (the client's and the
// live prices'), and counts the live prices' answers to a status: what asks it for the
// offers table on the client's worker thread.
class ListeningSession : public fakesdk::Session
{
public:
    // Gives back the reference taken for each listener still subscribed when the session goes.
    ~ListeningSession() override
    {
        for (IBCSessionStatus *listener : qAsConst(listeners))
            listener->release();
    }
    void subscribeSessionStatus(IBCSessionStatus *listener) override
    {
        // The lock is needed because statusFromSdkThread walks the same list from another thread.
        // The added reference keeps the listener alive for as long as it is in the list.
        QMutexLocker lock(&mutex);
        listener->addRef();
        listeners.append(listener);
    }
    void unsubscribeSessionStatus(IBCSessionStatus *listener) override
    {
        QMutexLocker lock(&mutex);
        // Releases only what was really in the list, so unsubscribing twice does not drop a
        // reference that was never taken.
        if (listeners.removeOne(listener))
            listener->release();
    }
    IBCLoginRules *getLoginRules() override
    {
        // Counts only calls made on the client's worker thread; the same question from another
        // thread is left out. While worker is still null, nothing is counted.
        if (QThread::currentThread() == worker)
            ++answered;
        return nullptr;
    }
    // Tells every listener of `s` from a thread of its own, as the SDK does, and returns once
    // they have all been told.
    void statusFromSdkThread(Status s)
    {
        // The lock is held for the whole round, so no listener can be removed and released while
        // it is being told. QMutex is not recursive: a listener must not subscribe or unsubscribe
        // from inside the callback, or this thread would wait for itself.
        std::thread sdk([this, s] {
            QMutexLocker lock(&mutex);
            for (IBCSessionStatus *listener : qAsConst(listeners))
                listener->onSessionStatusChanged(s);
        });
        sdk.join();
    }

    QMutex mutex;
    QList<IBCSessionStatus *> listeners;
    QThread *worker = nullptr;
    // Atomic because the worker thread raises it while the test's thread reads it.
    std::atomic<int> answered{0};
};

} // namespace

class tst_SessionClient : public QObject
{
    Q_OBJECT

private slots:
    // Clears a phrase an earlier test may have left, so a password stored in a test and the login
    // that reads it use the same key.
    void init() { setSessionPassphrase(QString()); }

    void statusMapping_data()
    {
        QTest::addColumn<int>("sdkStatus");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("logText");
        QTest::addColumn<int>("level");
        // Several SDK statuses share one state: 1 and 2 are Connecting, 3 and 8 Connected, 4 and 9
        // Reconnecting, 0 and 12 Disconnected. Only the lost session is logged at level 2.
        QTest::newRow("0") << 0 << int(hvdata::session::Disconnected) << "Disconnected" << 0;
        QTest::newRow("1") << 1 << int(hvdata::session::Connecting) << "Connecting" << 0;
        QTest::newRow("2") << 2 << int(hvdata::session::Connecting) << "Connecting" << 0;
        QTest::newRow("3") << 3 << int(hvdata::session::Connected) << "Connected" << 0;
        QTest::newRow("4") << 4 << int(hvdata::session::Reconnecting) << "Reconnecting" << 0;
        QTest::newRow("5") << 5 << int(hvdata::session::Disconnecting) << "Disconnecting" << 0;
        QTest::newRow("6") << 6 << int(hvdata::session::SessionLost) << "Session lost" << 2;
        QTest::newRow("7") << 7 << int(hvdata::session::PriceSessionReconnecting) << "Price session reconnecting" << 0;
        QTest::newRow("8") << 8 << int(hvdata::session::Connected) << "Connected" << 0;
        QTest::newRow("9") << 9 << int(hvdata::session::Reconnecting) << "Reconnecting" << 0;
        QTest::newRow("12") << 12 << int(hvdata::session::Disconnected) << "Disconnected" << 0;
    }

    void statusMapping()
    {
        QFETCH(int, sdkStatus);
        QFETCH(int, state);
        QFETCH(QString, logText);
        QFETCH(int, level);
        Fixture f;
        // Gives a status that asks for a trading session a match to select. Without one the client
        // would report a failed login and log out, which would disturb the counts below.
        f.session->subSessions = {{"S1", "Sub one"}};
        f.facade->sessionClient()->profile()->setSubSessionId(QStringLiteral("S1"));
        QSignalSpy states(f.facade.get(), &QBrokerConnect::updateSessionStatusChanged);
        QSignalSpy connected(f.facade.get(), &QBrokerConnect::connected);
        QSignalSpy disconnected(f.facade.get(), &QBrokerConnect::disconnected);
        f.status(Status(sdkStatus));
        QCOMPARE(states.count(), 1);
        QCOMPARE(int(states.at(0).at(0).value<SessionState>()), state);
        QCOMPARE(connected.count(), state == hvdata::session::Connected ? 1 : 0);
        // Narrower than the state: status 12 also maps to Disconnected, but only status 0 emits
        // the disconnected signal.
        QCOMPARE(disconnected.count(), sdkStatus == 0 ? 1 : 0);
        QCOMPARE(f.records->records.last().message, logText);
        QCOMPARE(f.records->records.last().level, level);
        QCOMPARE(int(f.facade->sessionState()), state);
        QCOMPARE(f.facade->isConnected(), sdkStatus == 3 || sdkStatus == 8);
    }

    void loginSendsDecryptedPasswordAndNeverLogsIt()
    {
        Fixture f;
        const QByteArray stored = encryptStoredPassword("Sup3r-secret");
        f.facade->setUsername(QStringLiteral("demo"));
        f.facade->setPassword(QString::fromLatin1(stored));
        f.facade->setConnection(QStringLiteral("Demo"));
        f.facade->setHost(QStringLiteral("http://hosts.example/Hosts.jsp"));
        // The facade hands back the stored form as it was set; the clear text appears only in the
        // call to the SDK below.
        QCOMPARE(f.facade->password(), QString::fromLatin1(stored));
        f.facade->login();
        QCOMPARE(f.session->logins.size(), 1);
        QCOMPARE(f.session->logins.at(0).user, QByteArray("demo"));
        QCOMPARE(f.session->logins.at(0).password, QByteArray("Sup3r-secret"));
        QCOMPARE(f.session->logins.at(0).connection, QByteArray("Demo"));
        QCOMPARE(f.session->logins.at(0).url, QByteArray("http://hosts.example/Hosts.jsp"));
        f.status(IBCSessionStatus::Connecting);
        f.status(IBCSessionStatus::Connected);
        for (const QString &message : f.records->messages())
            QVERIFY(!message.contains(QLatin1String("Sup3r")));
    }

    // The password is decrypted while events run; an automatic login queued meanwhile (the
    // watchdog's, a reconnect's) must not start a second SDK login.
    void oneLoginAtATime()
    {
        Fixture f;
        f.facade->setUsername(QStringLiteral("demo"));
        f.facade->setPassword(QString::fromLatin1(encryptStoredPassword("pw")));
        // Every pool thread is kept busy until the queued login runs, so the first login is
        // still waiting for its password then, however fast the machine. (Reserving threads
        // is not enough: a pool without threads starts one regardless.)
        struct PoolHold {
            QSemaphore gate;
            int held = 0;
            void take()
            {
                QThreadPool *pool = QThreadPool::globalInstance();
                // Each task signals busy once it is running and then blocks on gate. Acquiring as
                // many as there are threads returns only when the whole pool is taken. busy may
                // live on this stack frame because every release on it comes before that return.
                QSemaphore busy;
                const int threads = pool->maxThreadCount();
                for (; held < threads; ++held)
                    pool->start([this, &busy] {
                        busy.release();
                        gate.acquire();
                    });
                busy.acquire(threads);
            }
            void release()
            {
                // Lets go exactly as many tasks as were started. Setting held to 0 makes a second
                // call, such as the one in the destructor, release nothing.
                gate.release(held);
                held = 0;
            }
            // A failed QCOMPARE returns from the test early, and the blocked tasks would then stay
            // in the global pool. They are let go and waited for here, because they still use
            // gate, which is destroyed with this object.
            ~PoolHold()
            {
                release();
                QThreadPool::globalInstance()->waitForDone();
            }
        } hold;
        // Waits for work left over from earlier tests, so the tasks that take() starts find the
        // threads free.
        QThreadPool::globalInstance()->waitForDone();
        hold.take();
        int nested = 0;
        // Runs from the event loop that login() turns while it waits for the password, so
        // reconnect() is called with the first login still on the stack. The pool is released here
        // because that login could not finish otherwise.
        QTimer::singleShot(0, f.client(), [&] {
            ++nested;
            hold.release();
            f.client()->reconnect();
        });
        f.facade->login();
        // Proves that the timer ran inside login(); with 0 the next check would say nothing about
        // overlapping logins.
        QCOMPARE(nested, 1);
        QCOMPARE(f.session->logins.size(), 1);
        QCOMPARE(f.session->logins.at(0).password, QByteArray("pw"));
        // Once it has returned, the next login goes through.
        f.client()->reconnect();
        QCOMPARE(f.session->logins.size(), 2);
    }

    void unreadablePasswordIsRefused()
    {
        Fixture f;
        QSignalSpy failed(f.facade.get(), &QBrokerConnect::loginFailed);
        f.facade->setUsername(QStringLiteral("demo"));
        // Encrypted under a phrase that is not the session's, so decryption fails before the SDK
        // is asked for anything.
        f.facade->setPassword(QString::fromLatin1(passwordProtectEncrypt("pw", QStringLiteral("another phrase"))));
        f.facade->login();
        QVERIFY(f.session->logins.isEmpty());
        // Checked without running events first: a local failure has been signalled by the time
        // login() returns.
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("saved password unreadable"));
        QCOMPARE(f.records->records.last().level, 2);
    }

    // The login dialog hints at an expired demo account only when the broker refused.
    void brokerRefusalIsToldFromLocalFailure()
    {
        Fixture f;
        QSignalSpy failed(f.facade.get(), &QBrokerConnect::loginFailed);
        // Called on the listener the client gave the session, as the SDK would on a refusal. That
        // path may be queued, hence the waiting comparison, while the local failure further down
        // is counted at once.
        f.session->statusListener->onLoginFailed("Invalid user name or password.");
        QTRY_COMPARE(failed.count(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("Invalid user name or password."));
        QVERIFY(f.client()->lastLoginRefused());
        f.facade->setUsername(QStringLiteral("demo"));
        f.facade->setPassword(QString::fromLatin1(passwordProtectEncrypt("pw", QStringLiteral("another phrase"))));
        f.facade->login();
        QCOMPARE(failed.count(), 2);
        // The local failure has to clear the mark the broker's refusal left, or the flag would
        // still speak of the earlier attempt.
        QVERIFY(!f.client()->lastLoginRefused());
    }

    void legacyPasswordLogsIn()
    {
        Fixture f;
        // The older stored form is plain Base64 without salt or count. Login accepts it directly,
        // with no upgrade beforehand.
        f.facade->setPassword(QString::fromLatin1(QByteArray("old-form").toBase64()));
        f.facade->login();
        QCOMPARE(f.session->logins.size(), 1);
        QCOMPARE(f.session->logins.at(0).password, QByteArray("old-form"));
    }

    void subSessionFromProfile()
    {
        Fixture f;
        f.session->subSessions = {{"A", "Alpha"}, {"B", "Beta"}};
        // Selects the second of the two offered, so picking simply the first would fail the test.
        f.client()->profile()->setSubSessionId(QStringLiteral("B"));
        f.client()->profile()->setPin(QStringLiteral("1234"));
        QSignalSpy failed(f.facade.get(), &QBrokerConnect::loginFailed);
        QSignalSpy names(f.client(), &SessionClient::databaseNameChanged);
        f.facade->login();
        f.status(IBCSessionStatus::Connecting);
        f.status(IBCSessionStatus::TradingSessionRequested);
        QCOMPARE(f.session->selected.size(), 1);
        QCOMPARE(f.session->selected.at(0).first, QByteArray("B"));
        QCOMPARE(f.session->selected.at(0).second, QByteArray("1234"));
        QCOMPARE(failed.count(), 0);
        f.status(IBCSessionStatus::Connected);
        // The expected name is that of the first sub session offered, not of the selected B, and
        // it is announced once.
        QCOMPARE(f.client()->databaseName(), QStringLiteral("Alpha"));
        QCOMPARE(names.count(), 1);
    }

    void unknownSubSessionFailsAndLogsOut_data()
    {
        QTest::addColumn<bool>("offered");
        // An empty offer and an offer without the wanted id have to end the same way: one failure,
        // nothing selected, one logout.
        QTest::newRow("none offered") << false;
        QTest::newRow("no match") << true;
    }

    void unknownSubSessionFailsAndLogsOut()
    {
        QFETCH(bool, offered);
        Fixture f;
        if (offered)
            f.session->subSessions = {{"A", "Alpha"}};
        f.client()->profile()->setSubSessionId(QStringLiteral("Z"));
        QSignalSpy failed(f.facade.get(), &QBrokerConnect::loginFailed);
        QSignalSpy states(f.facade.get(), &QBrokerConnect::updateSessionStatusChanged);
        f.facade->login();
        f.status(IBCSessionStatus::TradingSessionRequested);
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("The specified sub session identifier is not found"));
        QCOMPARE(states.count(), 1); // the failure came first, then the status
        // The login has reached the SDK by now, so refusing to choose is not enough: the client
        // also logs out to end the half-open session.
        QVERIFY(f.session->selected.isEmpty());
        QCOMPARE(f.session->logouts, 1);
    }

    void shutdown_data()
    {
        QTest::addColumn<int>("sdkStatus");
        QTest::addColumn<int>("logouts");
        // Only the two connected statuses, 3 and 8, lead to a logout. A session that is lost or
        // already disconnected has nothing to log out from.
        QTest::newRow("connected") << 3 << 1;
        QTest::newRow("password change") << 8 << 1;
        QTest::newRow("lost") << 6 << 0;
        QTest::newRow("disconnected") << 0 << 0;
    }

    void shutdown()
    {
        QFETCH(int, sdkStatus);
        QFETCH(int, logouts);
        Fixture f;
        f.status(Status(sdkStatus));
        f.facade->shutdown();
        QCOMPARE(f.session->logouts, logouts);
    }

    void reconnectWhileConnected_data()
    {
        QTest::addColumn<int>("sdkStatus");
        QTest::newRow("3") << 3;
        QTest::newRow("8") << 8;
    }

    void reconnectWhileConnected()
    {
        QFETCH(int, sdkStatus);
        Fixture f;
        f.facade->login();
        f.status(Status(sdkStatus));
        // A connected session has to end before the next login, so reconnect() logs out now and
        // remembers the login for later. Disconnecting does not set it off; the first Disconnected
        // does, bringing the logins from 1 to 2, and it uses the wish up, so the second
        // Disconnected adds none.
        f.client()->reconnect();
        QCOMPARE(f.session->logouts, 1);
        QCOMPARE(f.session->logins.size(), 1); // not yet
        f.status(IBCSessionStatus::Disconnecting);
        QCOMPARE(f.session->logins.size(), 1);
        f.status(IBCSessionStatus::Disconnected);
        QCOMPARE(f.session->logins.size(), 2);
        f.status(IBCSessionStatus::Disconnected);
        QCOMPARE(f.session->logins.size(), 2); // once only
    }

    void reconnectWhileDisconnectedLogsInAtOnce()
    {
        Fixture f;
        // With no session to end first, there is no status to wait for and the login goes out
        // directly.
        f.client()->reconnect();
        QCOMPARE(f.session->logins.size(), 1);
        QCOMPARE(f.session->logouts, 0);
    }

    void heartbeatKeepsSessionWhileServerTimeAdvances_data()
    {
        QTest::addColumn<int>("sdkStatus");
        QTest::newRow("connected") << 3;
        QTest::newRow("password change due") << 8;
    }

    void heartbeatKeepsSessionWhileServerTimeAdvances()
    {
        QFETCH(int, sdkStatus);
        Fixture f;
        // A beat each 10 ms against a time-out of 250 ms: 30 beats take about 300 ms, so a monitor
        // that ignored the moving clock would have logged out before the loop ends.
        f.client()->heartbeatSender()->setInterval(10);
        f.client()->heartbeatMonitor()->setTimeout(250);
        // Server time is counted in days, so the 1.0 / 86400 added below is one second.
        f.session->serverTime = 46000.0;
        f.facade->login();
        f.status(Status(sdkStatus));
        QSignalSpy beats(f.client()->heartbeatSender(), &SessionHeartbeatSender::heartbeat);
        // The server's clock moves on after each heartbeat; 30 beats 10 ms apart outlast the
        // time-out.
        connect(f.client()->heartbeatSender(), &SessionHeartbeatSender::heartbeat, this,
                [&f] { f.session->serverTime += 1.0 / 86400; });
        f.session->serverTime += 1.0 / 86400;
        QTRY_VERIFY_WITH_TIMEOUT(beats.count() >= 30, 10000);
        QCOMPARE(f.session->logouts, 0);
    }

    void stalledServerTimeBacksOff()
    {
        Fixture f;
        SessionHeartbeatMonitor *monitor = f.client()->heartbeatMonitor();
        f.client()->heartbeatSender()->setInterval(10);
        monitor->setTimeout(40);
        // Makes one second of back-off last 40 ms, so the delays 1, 2 and 4 are waited for 40, 80
        // and 160 ms.
        monitor->setDelayUnitMs(40);
        f.session->serverTime = 46000.0; // never moves
        f.facade->login();
        f.status(IBCSessionStatus::Connected);

        // This logout comes from the monitor, as the test itself never asks for one: the clock
        // stood still for the whole time-out.
        QTRY_COMPARE_WITH_TIMEOUT(f.session->logouts, 1, 2000);
        QVERIFY(monitor->isTimedOut());
        const QList<quint64> expected = {1, 2, 4};
        for (int attempt = 0; attempt < expected.size(); ++attempt) {
            // Each Disconnected while timed out schedules one more login with double the delay of
            // the last. The number of logins is read before waiting, so each round looks for
            // exactly one more.
            f.status(IBCSessionStatus::Disconnected);
            QCOMPARE(monitor->delaySeconds(), expected.at(attempt));
            QVERIFY(monitor->isReloginScheduled());
            QElapsedTimer waited;
            waited.start();
            const int before = f.session->logins.size();
            QTRY_COMPARE_WITH_TIMEOUT(f.session->logins.size(), before + 1, 3000);
            // Coarse timers may fire up to 5 % early.
            QVERIFY2(waited.elapsed() >= qint64(expected.at(attempt)) * 36, qPrintable(QString::number(waited.elapsed())));
        }
        // A connected status clears the back-off.
        f.status(IBCSessionStatus::Connected);
        QVERIFY(!monitor->isTimedOut());
        QCOMPARE(monitor->delaySeconds(), quint64(0));
    }

    void backOffLimit()
    {
        Fixture f;
        SessionHeartbeatMonitor *monitor = f.client()->heartbeatMonitor();
        monitor->setTimeout(1);
        // A delay of 1 would already take 100 seconds, so no scheduled login gets in between the
        // statuses sent in the loop.
        monitor->setDelayUnitMs(100000); // never fires within the test
        f.facade->login();
        f.status(IBCSessionStatus::Connected);
        QTRY_VERIFY(monitor->isTimedOut());
        QList<quint64> delays;
        for (int i = 0; i < 12; ++i) {
            f.status(IBCSessionStatus::Disconnected);
            delays << monitor->delaySeconds();
        }
        // The delay doubles up to 512 on the tenth Disconnected. The eleventh would give 1024 and
        // is held at 600, as is the twelfth.
        QCOMPARE(delays, (QList<quint64>{1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 600, 600}));
    }

    void reloginWaitsForALoginUnderWay_data()
    {
        QTest::addColumn<int>("underWay");
        QTest::newRow("connecting") << int(IBCSessionStatus::Connecting);
        QTest::newRow("choosing the trading session") << int(IBCSessionStatus::TradingSessionRequested);
    }

    // The session drops while the server's clock stands still: the watchdog logs in at once on
    // the Disconnected, and that login may take longer than the back-off's first delay.
    void reloginWaitsForALoginUnderWay()
    {
        QFETCH(int, underWay);
        Fixture f;
        SessionHeartbeatMonitor *monitor = f.client()->heartbeatMonitor();
        monitor->setTimeout(20);
        monitor->setDelayUnitMs(30);
        // Needed for the row that asks for a trading session: without a match the client would
        // give up that login and log out, and the counts would no longer be about the back-off.
        f.session->subSessions = {{"A", "Alpha"}};
        f.client()->profile()->setSubSessionId(QStringLiteral("A"));
        f.facade->login();
        f.status(IBCSessionStatus::Connected);
        f.status(IBCSessionStatus::SessionLost);
        // The monitor's own logout after 20 ms without progress. It has to come before the
        // Disconnected, so that both the watchdog and the back-off react to that one status.
        QTRY_COMPARE(f.session->logouts, 1);
        f.status(IBCSessionStatus::Disconnected);
        QVERIFY(f.flush());
        QCOMPARE(f.session->logins.size(), 2); // the watchdog's
        QVERIFY(monitor->isReloginScheduled());
        QCOMPARE(monitor->delaySeconds(), quint64(1));

        // Reports the watchdog's login as under way before the scheduled one is due. When its
        // timer runs out, the monitor has to drop that attempt instead of starting a second login
        // beside the first.
        f.status(Status(underWay));
        QTRY_VERIFY(!monitor->isReloginScheduled());
        // The timer has run out, but a login it had queued might not have run yet; the flush makes
        // the unchanged count of 2 meaningful.
        QVERIFY(f.flush());
        QCOMPARE(f.session->logins.size(), 2);

        // That login fails: the next attempt follows its Disconnected, with the doubled delay.
        f.status(IBCSessionStatus::Disconnected);
        QCOMPARE(monitor->delaySeconds(), quint64(2));
        QVERIFY(monitor->isReloginScheduled());
        // The third login comes from the back-off, after 2 units of 30 ms.
        QTRY_COMPARE(f.session->logins.size(), 3);
    }

    void userLogoutCancelsRelogin()
    {
        Fixture f;
        SessionHeartbeatMonitor *monitor = f.client()->heartbeatMonitor();
        monitor->setTimeout(20);
        monitor->setDelayUnitMs(30);
        f.facade->login();
        f.status(IBCSessionStatus::Connected);
        // The monitor logs out by itself first, so the user's logout below meets a relogin that is
        // already scheduled.
        QTRY_COMPARE(f.session->logouts, 1);
        f.status(IBCSessionStatus::Disconnected);
        QVERIFY(monitor->isReloginScheduled());
        f.facade->logout();
        QVERIFY(!monitor->isReloginScheduled());
        // The user's logout is followed by a Disconnected of its own. Unlike the one before, it
        // must not schedule anything, or the user would be logged in again against their wish.
        f.status(IBCSessionStatus::Disconnected);
        QVERIFY(f.flush());
        QVERIFY(!monitor->isReloginScheduled());
        QVERIFY(!monitor->isArmed());
        QCOMPARE(f.session->logins.size(), 1);
    }

    void shutdownAfterTimeoutDoesNotLogIn()
    {
        Fixture f;
        f.client()->heartbeatMonitor()->setTimeout(20);
        f.client()->heartbeatMonitor()->setDelayUnitMs(10);
        f.facade->login();
        f.status(IBCSessionStatus::Connected);
        QTRY_COMPARE(f.session->logouts, 1);
        f.status(IBCSessionStatus::Reconnecting); // say the SDK is busy again
        f.facade->shutdown();
        f.status(IBCSessionStatus::Disconnected);
        QVERIFY(f.flush());
        // These are the ways back to a login: one already scheduled, a monitor armed to time out
        // once more, and the watchdog. Shutdown has to stop them for good, so they are checked
        // after the late Disconnected.
        QVERIFY(!f.client()->heartbeatMonitor()->isReloginScheduled());
        QVERIFY(!f.client()->heartbeatMonitor()->isArmed());
        QVERIFY(!f.client()->watchdog()->isActive());
        QCOMPARE(f.session->logins.size(), 1);
    }

    void sessionLostThenDisconnectedLogsInOnce_data()
    {
        QTest::addColumn<bool>("throughReconnecting");
        // The second row puts another status between the loss and the Disconnected. The client
        // must still know that the session was lost and log in at once.
        QTest::newRow("directly") << false;
        QTest::newRow("through reconnecting") << true;
    }

    void sessionLostThenDisconnectedLogsInOnce()
    {
        QFETCH(bool, throughReconnecting);
        Fixture f;
        f.facade->login();
        f.status(IBCSessionStatus::Connected);
        f.status(IBCSessionStatus::SessionLost);
        QVERIFY(f.client()->watchdog()->isActive());
        if (throughReconnecting)
            f.status(IBCSessionStatus::Reconnecting);
        f.status(IBCSessionStatus::Disconnected);
        // The Disconnected both logs in and stops the watchdog. If it kept running, its next tick
        // would add a login to the expected two.
        QVERIFY(!f.client()->watchdog()->isActive());
        QCOMPARE(f.session->logins.size(), 2);
    }

    void watchdogLimit()
    {
        Fixture f;
        SessionConnectionWatchdog *watchdog = f.client()->watchdog();
        // Ticks 2 ms apart, so 25 attempts fit well within the 3 seconds allowed.
        watchdog->setInterval(2);
        f.facade->login();
        f.status(IBCSessionStatus::Connected);
        f.status(IBCSessionStatus::SessionLost);
        QTRY_VERIFY_WITH_TIMEOUT(watchdog->attempts() >= 25, 3000);
        QCoreApplication::processEvents();
        // The user's login plus 19 by the watchdog. The attempts go on being counted, here to 25
        // or more, but beyond the limit they no longer log in.
        QCOMPARE(f.session->logins.size(), 1 + 19);
        // A connected status resets the counter.
        f.status(IBCSessionStatus::Connected);
        QCOMPARE(watchdog->attempts(), 0);
        QVERIFY(!watchdog->isActive());
    }

    void userLogoutStopsWatchdog()
    {
        Fixture f;
        f.client()->watchdog()->setInterval(5);
        f.facade->login();
        f.status(IBCSessionStatus::Connected);
        f.status(IBCSessionStatus::SessionLost);
        f.facade->logout();
        QVERIFY(!f.client()->watchdog()->isActive());
        // After a lost session a Disconnected normally logs in at once, as
        // sessionLostThenDisconnectedLogsInOnce shows. The user's logout has to cancel that as
        // well as the timer.
        f.status(IBCSessionStatus::Disconnected);
        QVERIFY(f.flush());
        QVERIFY(!f.client()->watchdog()->isActive());
        QVERIFY(!f.client()->heartbeatMonitor()->isReloginScheduled());
        QCOMPARE(f.session->logins.size(), 1);
    }

    void pendingRequestsFailWhenSessionEnds_data()
    {
        QTest::addColumn<int>("endStatus");
        QTest::newRow("disconnected") << 0;
        QTest::newRow("session lost") << 6;
    }

    void pendingRequestsFailWhenSessionEnds()
    {
        QFETCH(int, endStatus);
        Fixture f;
        f.status(IBCSessionStatus::Connected);
        // One plain request and one batch with two parts. What reaches the session, and what can
        // fail, are the parts B1 and B2, not the batch's own id.
        AbstractReply *single = f.client()->sendRequest(BCPtr<IBCRequest>(new fakesdk::Request("R1")));
        AbstractReply *batch =
            f.client()->sendRequest(BCPtr<IBCRequest>(new fakesdk::Request("B", {"B1", "B2"})));
        QSignalSpy singleFailed(single, &AbstractReply::failed);
        QSignalSpy batchFailed(batch, &AbstractReply::failed);
        QSignalSpy batchFinished(batch, &AbstractReply::finished);
        QCoreApplication::processEvents();
        QCOMPARE(f.session->sent, (QList<QByteArray>{"R1", "B1", "B2"}));
        // Answered before the end, so only B2 is left to fail. The batch still finishes once, with
        // one part done and one failed.
        f.session->complete("B1");
        f.status(Status(endStatus));
        QCOMPARE(singleFailed.count(), 1);
        // The lone byte E9 is not valid UTF-8 here and is read as Latin-1, while the dash in the
        // text below, which Latin-1 lacks, must survive the same function. The literal is split
        // because the f of "fix" would otherwise be read as another hex digit of the escape.
        QCOMPARE(ResponseManager::errorText("Pr\xe9""fix refus\xe9"), QStringLiteral("Pr\u00e9fix refus\u00e9"));
        QCOMPARE(ResponseManager::errorText(singleFailed.at(0).at(1).toByteArray()),
                 QStringLiteral("session ended; order state unknown \u2014 check the Orders and Trades tables"));
        QCOMPARE(batchFailed.count(), 1);
        QCOMPARE(batchFailed.at(0).at(0).toByteArray(), QByteArray("B2"));
        QCOMPARE(batchFinished.count(), 1);
        QCOMPARE(f.client()->responseManager()->pendingCount(), 0);
        // A late answer after the session came back reaches nobody.
        QSignalSpy completed(f.client()->responseManager(), &ResponseManager::requestCompleted);
        f.session->complete("R1");
        QCoreApplication::processEvents();
        QCOMPARE(completed.count(), 0);
    }

    void tableManagerProgress()
    {
        Fixture f;
        QSignalSpy progress(f.facade.get(), &QBrokerConnect::progressMessage);
        for (BCTableManagerStatus s : {TablesLoading, TablesLoaded, TablesLoadFailed})
            QVERIFY(QMetaObject::invokeMethod(f.client(), "onTableManagerStatusChanged", Q_ARG(BCTableManagerStatus, s),
                                              Q_ARG(BCPtr<IBCTableManager>, BCPtr<IBCTableManager>())));
        QCOMPARE(progress.count(), 3);
        QCOMPARE(progress.at(0).at(0).toString(), QStringLiteral("Tables Loading"));
        QCOMPARE(progress.at(1).at(0).toString(), QStringLiteral("Tables Loaded"));
        QCOMPARE(progress.at(2).at(0).toString(), QStringLiteral("Tables Load Failed"));
    }

    void callbacksAfterClientIsGoneDeliverNothing()
    {
        // Held outside the inner block, so the session and the listener it was given are still
        // there when the client has gone.
        BCPtr<fakesdk::Session> session(new fakesdk::Session);
        BCPtr<brokerconnect::TableManager> manager(new brokerconnect::TableManager);
        {
            Fixture f;
            f.session = session;
            f.facade.reset(new QBrokerConnect(f.log, session.get()));
            f.facade->login(); // hands the table-manager listener to the session
        }
        QVERIFY(session->tablesListener);
        // The count shows whether the late callback kept hold of the manager. A call queued with a
        // counted pointer would raise it at once, so it is compared right after the callback and
        // again after events have run.
        const long before = manager->refCount();
        session->tablesListener->onStatusChanged(TablesLoaded, manager.get());
        QCOMPARE(manager->refCount(), before);
        QCoreApplication::processEvents();
        QCOMPARE(manager->refCount(), before);
    }

    // A status the SDK tells while the client's worker thread ends (after its last event,
    // before its event dispatcher goes) posts nothing to the live prices living there: a post
    // then may reach the dispatcher as it is deleted. The thread's end and the status are made
    // to meet in the thread's finished signal; whatever was posted is run there, where the
    // live prices would answer it. Repeated, as the end of a thread is where it went wrong.
    void statusAtTheWorkerThreadsEndPostsNothing()
    {
        for (int round = 0; round < 200; ++round) {
            BCPtr<ListeningSession> session(new ListeningSession);
            std::shared_ptr<yarlow::Log> log;
            std::shared_ptr<LogRecorder> records;
            std::tie(log, records) = LogRecorder::make();
            // A plain pointer, because the moment of deletion is what the round is about: the
            // client is deleted below, with the session still alive.
            auto *client = new SessionClient(log, session.get());
            PriceUpdateObservable *prices = client->priceUpdateObservable();
            QThread *worker = client->workerThread();
            session->worker = worker;
            QVERIFY(!session->listeners.isEmpty());
            // A status while the thread runs is answered there: the count sees it.
            session->statusFromSdkThread(IBCSessionStatus::Connected);
            // Shows that the count works and sets the starting value of 1. Without it, a count
            // that never moved would look like success at the end of the round.
            QTRY_COMPARE(session->answered.load(), 1);
            std::atomic<bool> ended{false};
            // The direct connection runs this in the ending worker thread itself, which also makes
            // it the right thread to run the posted events of prices, an object living there.
            QObject::connect(worker, &QThread::finished, worker, [&] {
                session->statusFromSdkThread(IBCSessionStatus::Connected);
                QCoreApplication::sendPostedEvents(prices);
                ended = true;
            }, Qt::DirectConnection);
            delete client;
            // Set in the worker thread and checked once the client is deleted. If the handler had
            // not run by then, the round would have tested nothing.
            QVERIFY(ended);
            QVERIFY2(session->answered.load() == 1,
                     qPrintable(QStringLiteral("round %1: a status reached the live prices as their thread ended").arg(round)));
        }
    }

    void queriesWithoutSessionParts()
    {
        Fixture f;
        // The fake session has no parts to answer these questions, so each must fall back to its
        // own empty result: an empty text or list, -1, false or an invalid time, rather than use a
        // null pointer.
        QVERIFY(f.facade->reportUrl(QStringLiteral("1"), QDateTime(), QDateTime()).isEmpty());
        QVERIFY(QBrokerConnect::systemProperties(f.facade->rawSession(), {QStringLiteral("BASE_CRNCY")}).isEmpty());
        QCOMPARE(f.facade->timeframeDepth(QStringLiteral("m1")), -1);
        QVERIFY(!f.facade->usePreviousDailyBar(QStringLiteral("EUR/USD")));
        QVERIFY(!f.facade->serverTime().isValid());
        // Days since 30 December 1899, with the time of day as the fraction: 25569 is 1 January
        // 1970 and .5 is noon, in UTC. The facade returns that moment as local time, so the
        // expected value is converted too.
        f.session->serverTime = 25569.5;
        QCOMPARE(f.facade->serverTime(), QDateTime(QDate(1970, 1, 1), QTime(12, 0), Qt::UTC).toLocalTime());
        QVERIFY(!f.facade->areTablesLoaded());
    }
};

VANTOREL_TEST_CLASS(tst_SessionClient)
#include "tst_SessionClient.moc"

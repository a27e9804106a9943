/*
 * Exercises the broker object around trading: who may log in, how a session is lost and restored,
 * injected faults, and the thread that delivers ticks. Each test builds its own fixture broker on
 * a manual clock, so quotes and server time move when the test advances that clock, while
 * reconnects and request delays run in real time. Listeners are plain objects the broker points
 * to; the tests that leave a broker running or reusable detach them first. Results arriving from
 * another thread are polled with the QTRY macros and read under a lock or through atomics.
 */
#include "common/TestMain.h"
#include "SimFixture.h"

#include <QElapsedTimer>
#include <QUrl>
#include <QThread>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

using namespace simbroker;
using simtest::Broker;
using simtest::marketOrder;

namespace {

// Shared between the test thread and whichever thread the broker calls back on: the counters for
// loss and restore are atomic, while the event count and thread pointer are guarded by the mutex.
class Recorder : public ISimBrokerListener
{
public:
    void onTableEvents(const QVector<TableEvent> &events) override
    {
        // Count and thread are written under one lock, so a reader that sees a count above zero
        // also sees the thread that delivered those events.
        std::lock_guard<std::mutex> l(mutex);
        count += events.size();
        thread = QThread::currentThread();
    }
    void onSessionLost(bool reconnects) override
    {
        lost.fetch_add(1);
        lastReconnects = reconnects;
    }
    void onSessionRestored() override { restored.fetch_add(1); }

    std::mutex mutex;
    int count = 0;
    // Kept for comparison with the test's own thread and not dereferenced, because the delivering
    // thread may have ended by then.
    QThread *thread = nullptr;
    std::atomic<int> lost{0};
    std::atomic<int> restored{0};
    bool lastReconnects = false;
};

} // namespace

// Qt Test runs each private slot as a test; a slot ending in _data fills the rows that the slot of
// the same name then runs through once per row.
class tst_SimSession : public QObject
{
    Q_OBJECT

private slots:
    void login_data()
    {
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<QByteArray>("connection");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("error");
        QTest::newRow("demo") << QByteArray("demo") << QByteArray("pw") << QByteArray("Demo") << true << QString();
        // The connection name is matched without regard to case, whereas the next row shows that
        // "PW" does not pass for "pw".
        QTest::newRow("connection any case") << QByteArray("demo") << QByteArray("pw") << QByteArray("demo") << true << QString();
        QTest::newRow("wrong password") << QByteArray("demo") << QByteArray("PW") << QByteArray("Demo") << false
                                        << QStringLiteral("Invalid user name or password.");
        // An unknown user gets the same text as a wrong password, so the answer does not tell
        // which of the two was at fault.
        QTest::newRow("unknown user") << QByteArray("who") << QByteArray("pw") << QByteArray("Demo") << false
                                      << QStringLiteral("Invalid user name or password.");
        QTest::newRow("wrong connection") << QByteArray("demo") << QByteArray("pw") << QByteArray("Real") << false
                                          << QStringLiteral("The connection \"Real\" is not available for this login.");
    }

    void login()
    {
        QFETCH(QByteArray, user);
        QFETCH(QByteArray, password);
        QFETCH(QByteArray, connection);
        QFETCH(bool, ok);
        QFETCH(QString, error);
        Broker b;
        const LoginResult r = b->login(user, password, connection);
        QCOMPARE(r.ok, ok);
        QCOMPARE(r.error, error);
        // A refused login must leave the broker logged out, and for these users an accepted one
        // completes at once, without a trading session to choose.
        QCOMPARE(b->isLoggedIn(), ok);
        QVERIFY(r.subSessions.isEmpty());
        QVERIFY(!r.needChangePassword);
    }

    // A user with several trading sessions logs in in two steps: login() succeeds and lists them,
    // but isLoggedIn() stays false until selectSubSession() accepts an id with its PIN.
    void subSessionsWithPin()
    {
        Broker b;
        const LoginResult r = b->login("desk", "pw2", "Demo");
        QVERIFY(r.ok);
        QCOMPARE(r.subSessions.size(), 2);
        QCOMPARE(r.subSessions.at(1).name, QByteArray("Desk B"));
        QVERIFY(r.subSessions.at(0).pin.isEmpty()); // pins never leave the broker
        QVERIFY(!b->isLoggedIn());
        QString error;
        // A failed choice leaves the login pending: after a wrong PIN and an unknown id, the right
        // pair S2 and 22 still goes through without a new login().
        QVERIFY(!b->selectSubSession("S2", "11", &error));
        QVERIFY(error.contains(QStringLiteral("Wrong PIN")));
        QVERIFY(!b->selectSubSession("S9", "11", &error));
        QVERIFY(error.contains(QStringLiteral("Unknown trading session")));
        QVERIFY(b->selectSubSession("S2", "22", &error));
        QVERIFY(b->isLoggedIn());
        QCOMPARE(b->currentUser(), QByteArray("desk"));
        b->logout();
        QVERIFY(!b->isLoggedIn());
        // The session is checked on the request path too, so an order sent after logout is
        // refused.
        QVERIFY(!b.run(marketOrder("B", 1000)).ok);
    }

    void needToChangePassword()
    {
        Broker b;
        LoginResult r = b->login("renew", "old", "Real");
        QVERIFY(r.ok);
        QVERIFY(r.needChangePassword);
        QString error;
        // The old password is verified before the change; this refused attempt must leave "old"
        // valid for the next line.
        QVERIFY(!b->changePassword("renew", "wrong", "new", &error));
        QVERIFY(b->changePassword("renew", "old", "new", &error));
        b->logout();
        // A fresh login shows both effects of the change: the new password is accepted and the
        // demand to change it is gone.
        r = b->login("renew", "new", "Real");
        QVERIFY(r.ok);
        QVERIFY(!r.needChangePassword);
    }

    void serverTimeAndStall()
    {
        Broker b;
        const double t0 = b->serverTime();
        // QCOMPARE on doubles allows a relative difference of about 1e-12. The minute used below
        // is 60000 / 86400000 = 0.00069 days, which even at a day number of 45,000 is far above
        // that tolerance.
        QCOMPARE(t0, msToOle(b.clock.nowMs()));
        b->setServerTimeStalled(true);
        // The clock moves on while the reported time stays frozen; lifting the stall makes server
        // time jump the whole minute to catch up, not resume from where it stopped.
        b.clock.advance(60000);
        QCOMPARE(b->serverTime(), t0);
        b->setServerTimeStalled(false);
        QCOMPARE(b->serverTime(), msToOle(b.clock.nowMs()));
        QCOMPARE(b->systemProperty("BASE_CRNCY"), QByteArray("USD"));
    }

    void refuseNextLogin()
    {
        Broker b;
        // The refusal is used up by one login: the same credentials succeed on the second try.
        b->refuseNextLogin(QStringLiteral("Server is under maintenance."));
        LoginResult r = b->login("demo", "pw", "Demo");
        QVERIFY(!r.ok);
        QCOMPARE(r.error, QStringLiteral("Server is under maintenance."));
        QVERIFY(b->login("demo", "pw", "Demo").ok);
    }

    void loseSession()
    {
        Broker b;
        b.loginDemo();
        Recorder rec;
        b->setListener(&rec);
        // The loss is reported before the call returns, hence the plain comparison below, while
        // the restore comes about 20 ms later and has to be polled.
        b->loseSession(true, 20);
        QCOMPARE(rec.lost.load(), 1);
        QVERIFY(rec.lastReconnects);
        QTRY_COMPARE(rec.restored.load(), 1);
        QVERIFY(b->isLoggedIn());
        // Without a reconnect the user is logged out for good. The loss counter runs on from the
        // first loss, so it reads 2.
        b->loseSession(false);
        QCOMPARE(rec.lost.load(), 2);
        QVERIFY(!b->isLoggedIn());
        // The recorder is declared after the broker and is therefore destroyed first; detaching it
        // keeps the broker from calling a dead object.
        b->setListener(nullptr);
    }

    void requestFaults()
    {
        Broker b;
        b.loginDemo();
        // The count is consumed per matching request: two orders fail with the given text and the
        // third executes.
        b->failNextRequests("CreateOrder", 2, QStringLiteral("Dealer rejected."));
        QCOMPARE(b.run(marketOrder("B", 1000)).error, QStringLiteral("Dealer rejected."));
        QCOMPARE(b.run(marketOrder("B", 1000)).error, QStringLiteral("Dealer rejected."));
        QVERIFY(b.run(marketOrder("B", 1000)).ok);
        // Requests that an injected fault refused are recorded as well, so two failures and one
        // success make three.
        QCOMPARE(b->recordedRequests().size(), 3);

        // Unlike the counted failure above, this refusal stands until it is cleared with a null
        // string.
        b->setRejectOrders(QStringLiteral("Trading is disabled."));
        QCOMPARE(b.run(marketOrder("B", 1000)).error, QStringLiteral("Trading is disabled."));
        b->setRejectOrders(QString());
        QVERIFY(b.run(marketOrder("B", 1000)).ok);

        b->delayRequests("CreateOrder", 150);
        QElapsedTimer timer;
        timer.start();
        QVERIFY(b.run(marketOrder("B", 1000)).ok);
        // The bound is 10 ms below the 150 ms delay to allow for timer granularity.
        QVERIFY(timer.elapsed() >= 140);
        // Cleared, a delay far longer than a busy machine takes for an order is gone: a request
        // that still waited would take the whole of it.
        b->delayRequests("CreateOrder", 120000);
        b->clearFaults();
        timer.restart();
        QVERIFY(b.run(marketOrder("B", 1000)).ok);
        // Half of the 120 s delay is the limit: a slow machine stays far below it, and a delay
        // still in force would overshoot it.
        QVERIFY2(timer.elapsed() < 60000, qPrintable(QString::number(timer.elapsed())));
    }

    void tableLoadFault()
    {
        Broker b;
        QString error;
        QVERIFY(b->loadTables(&error));
        // The fault hits one load only; loads before and after it succeed.
        b->failNextTableLoad(QStringLiteral("Tables unavailable."));
        QVERIFY(!b->loadTables(&error));
        QCOMPARE(error, QStringLiteral("Tables unavailable."));
        QVERIFY(b->loadTables(&error));
    }

    void tickThreadDeliversOnItsOwnThread()
    {
        Broker b;
        Recorder rec;
        b->setListener(&rec);
        b->start();
        QVERIFY(b->isRunning());
        b.clock.advance(1000);
        // The lambda takes the recorder's mutex on each poll because the tick thread may be
        // writing the plain count at that moment.
        QTRY_VERIFY([&] { std::lock_guard<std::mutex> l(rec.mutex); return rec.count > 0; }());
        b->stop();
        QVERIFY(!b->isRunning());
        std::lock_guard<std::mutex> l(rec.mutex);
        QVERIFY(rec.thread && rec.thread != QThread::currentThread());
    }

    // Sessions start the ticks when they log in (again, after a loss) and stop them when they
    // end, each on a thread of its own, while a test may stop the broker too: whatever the
    // order, no thread object is replaced or destroyed while its thread runs, and the broker
    // still ticks afterwards.
    void startStopAndLossFromSeveralThreads()
    {
        Broker b;
        b.loginDemo();
        std::atomic<bool> go{false};
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&, t] {
                // The threads spin on this flag so that they begin their loops together; started
                // one by one, the first could finish before the last exists and little would
                // overlap.
                while (!go.load())
                    std::this_thread::yield();
                for (int i = 0; i < 300; ++i) {
                    // Neighbouring threads run in opposite phase: at the same i, two of them start
                    // the ticks while the other two stop them.
                    if ((i + t) % 2)
                        b->start();
                    else
                        b->stop();
                    // Thread t loses the session at i = t, 50 + t, up to 250 + t, six times each,
                    // so the losses are spread out and 24 in all.
                    if (i % 50 == t)
                        b->loseSession(true, 0);
                }
            });
        }
        go = true;
        for (std::thread &t : threads)
            t.join();
        // Threads 0 and 2 end their loop with a start, 1 and 3 with a stop, so the final state
        // depends on timing. This stop gives the checks below a known one.
        b->stop();
        QVERIFY(!b->isRunning());
        Recorder rec;
        // Attached only after the storm, so the events counted are from ticks of the restarted
        // broker.
        b->setListener(&rec);
        b->start();
        QVERIFY(b->isRunning());
        b.clock.advance(1000);
        QTRY_VERIFY([&] { std::lock_guard<std::mutex> l(rec.mutex); return rec.count > 0; }());
        b->stop();
        b->setListener(nullptr);
    }

    // A listener may stop the ticks from a tick (its session ending there) and start them
    // again; the broker goes on or ends as told, and its destructor waits for the thread.
    void aListenerStopsAndStartsFromATick()
    {
        class Stopper : public ISimBrokerListener
        {
        public:
            SimBroker *broker = nullptr;
            std::atomic<int> ticks{0};
            std::atomic<bool> restart{false};
            void onTableEvents(const QVector<TableEvent> &) override
            {
                ++ticks;
                // This runs on the tick thread itself, so stop() cannot wait here for that thread
                // to end; it has to return and let the tick finish.
                broker->stop();
                // exchange() clears the flag as it reads it: the first tick restarts the ticks,
                // the next one only stops them.
                if (restart.exchange(false))
                    broker->start();
            }
        };
        for (const bool restart : {false, true}) {
            Broker b;
            Stopper stopper;
            stopper.broker = b.broker.get();
            stopper.restart = restart;
            b->setListener(&stopper);
            b->start();
            b.clock.advance(1000);
            QTRY_VERIFY(stopper.ticks.load() > 0);
            // Polled because the listener changes the running state on the tick thread, possibly
            // after its counter has already been seen.
            QTRY_COMPARE(b->isRunning(), restart);
            if (restart) {
                // Still ticking on the same thread: the next tick stops it for good.
                b.clock.advance(1000);
                QTRY_VERIFY(!b->isRunning());
            }
            // Started again from outside once it has stopped itself.
            b->start();
            QVERIFY(b->isRunning());
            // Detached before the end of the pass, since the stopper is destroyed before the
            // broker.
            b->setListener(nullptr);
            b->stop();
            QVERIFY(!b->isRunning());
        }
    }

    void listenerMayCallBack()
    {
        // The listener is called without the engine's lock, so it may read the tables.
        class Reader : public ISimBrokerListener
        {
        public:
            SimBroker *broker = nullptr;
            int offers = 0;
            void onTableEvents(const QVector<TableEvent> &) override { offers = broker->offers().size(); }
        };
        Broker b;
        Reader reader;
        reader.broker = b.broker.get();
        b->setListener(&reader);
        // This advance delivers its events before it returns, so the plain int can be compared
        // directly, without polling or a lock.
        b.advance(1000);
        QCOMPARE(reader.offers, 4);
        b->setListener(nullptr);
    }

    void catalogueAndDates()
    {
        Broker b;
        QStringList ids;
        for (const SimTimeframe &tf : b->timeframeCatalogue())
            ids << QString::fromLatin1(tf.id);
        QCOMPARE(ids.join(' '), QStringLiteral("t1 m1 m5 m15 m30 H1 H2 H3 H4 H6 H8 H12 D1 W1 M1"));
        // Catalogue positions follow the id list above: 1 is m1 with its own depth, 5 is H1 with a
        // depth of 300.
        QCOMPARE(b->timeframeCatalogue().at(1).queryDepth, 5000); // configured for m1
        QCOMPARE(b->timeframeCatalogue().at(5).queryDepth, 300);
        // OLE dates count days from 30 December 1899, which puts the Unix epoch at 25569. The next
        // line checks that a time survives the trip through a double to the millisecond.
        QCOMPARE(msToOle(0), 25569.0);
        QCOMPARE(oleToMs(msToOle(simtest::wednesdayMs())), simtest::wednesdayMs());
        QCOMPARE(b->baseUnitSize("EUR/USD", "A1"), 1000);
        QCOMPARE(b->baseUnitSize("XAU/USD", "A1"), 1);
        // The maximum belongs to the account as well as the instrument; a trading test has an
        // order above these 100,000 refused on A2.
        QCOMPARE(b->maxQuantity("EUR/USD", "A2"), 100000);
        QVERIFY(b->mmr("EUR/USD", "A1") > 20 && b->mmr("EUR/USD", "A1") < 25); // 1,000 units at 50:1
    }

    void reportUrl()
    {
        Broker b;
        // The dates are OLE day numbers: 45658 is 20089 days after 25569, which is 1 January 2025
        // and appears in the URL as 20250101.
        const QByteArray url = b->reportUrl("A1", 45658, 45700, "xml", "REPORT_NAME_CUSTOMER_ACCOUNT_STATEMENT", "fra");
        // The broker's own listener serves it: on the configured port unless another program holds that.
        QVERIFY(url.startsWith("http://127.0.0.1:"));
        QCOMPARE(QUrl::fromEncoded(url).path(), QStringLiteral("/report"));
        QVERIFY(url.contains("sig="));
        QVERIFY(url.contains("account=A1"));
        QVERIFY(url.contains("lang=fra"));
        QVERIFY(url.contains("from=20250101"));
        // A URL is built only for usable input: a zero start date, an end date of 949998 and an
        // unknown account each give an empty result.
        QVERIFY(b->reportUrl("A1", 0, 45700, "xml", "X", "enu").isEmpty());
        QVERIFY(b->reportUrl("A1", 45658, 949998, "xml", "X", "enu").isEmpty());
        QVERIFY(b->reportUrl("nobody", 45658, 45700, "xml", "X", "enu").isEmpty());
    }
};

VANTOREL_TEST_CLASS(tst_SimSession)
#include "tst_SimSession.moc"

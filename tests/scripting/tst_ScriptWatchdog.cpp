#include "common/TestMain.h"
#include "common/ThreadCpu.h"

#include "scripting/RunningScriptRecord.h"
#include "scripting/ScriptWatchdog.h"

#include <QElapsedTimer>
#include <QJSEngine>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>


#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Whether the record's file, as the next start would read it now, says a script froze.
bool markedFrozen(const RunningScriptRecord &record)
{
    return RunningScriptRecord::read(record.fileName()).frozen;
}

} // namespace

// A run that its interruption does not stop (one long call of a built-in) is marked frozen in
// the running-script record once it is well past its limit, for as long as it goes on.
class TestScriptWatchdog : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<RunningScriptRecord> m_record;
    std::unique_ptr<RunningScriptRecord::Scope> m_scope;
    QString m_script;

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>(QDir(vantorel::test::scratchDir()).filePath(QStringLiteral("watchdog-XXXXXX")));
        QVERIFY(m_dir->isValid());
        m_record = std::make_unique<RunningScriptRecord>(m_dir->filePath(QStringLiteral("running-script")));
        QVERIFY2(m_record->isOpen(), qPrintable(m_record->errorString()));
        m_record->setCrashHandlerArmed(true);
        m_script = m_dir->filePath(QStringLiteral("study.js"));
        m_scope = std::make_unique<RunningScriptRecord::Scope>(m_record.get(), RunningScriptRecord::nameOf(m_script));
    }

    void cleanup()
    {
        m_scope.reset();
        m_record.reset();
        m_dir.reset();
    }

    // One, two or three runs interrupted and still going: each is frozen only past its limit
    // and the grace, the record says so, and it stops saying so only once the last one ends.
    void frozenRunsMarkTheRecordUntilTheLastEnds_data()
    {
        QTest::addColumn<int>("runs");
        QTest::newRow("one") << 1;
        QTest::newRow("two") << 2;
        QTest::newRow("three") << 3;
    }

    void frozenRunsMarkTheRecordUntilTheLastEnds()
    {
        QFETCH(int, runs);
        constexpr auto grace = 400ms;
        ScriptWatchdog watchdog(grace);
        watchdog.setOverrunMark(m_record->overrunMark());
        std::vector<std::unique_ptr<QJSEngine>> engines;
        std::vector<quint64> tickets;
        std::vector<int> limits;
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < runs; ++i) {
            engines.push_back(std::make_unique<QJSEngine>());
            limits.push_back(100 + 150 * i);
            tickets.push_back(watchdog.arm(engines.back().get(), limits.back()));
        }
        QVERIFY(!markedFrozen(*m_record));
        for (int i = 0; i < runs; ++i) {
            // This thread runs on, as a built-in the interruption cannot stop does: the
            // overrun is its own time.
            // Frozen within the limit and the grace of this thread's time, with room for the
            // watchdog's looks: a run never frozen fails after that, not after minutes.
            QVERIFY(vantorel::test::busyUntil([&] { return watchdog.isFrozen(tickets[i]); },
                                              std::chrono::milliseconds(limits[i]) + grace + 2s));
            // Never sooner: a slow built-in that ends within the grace is no freeze.
            QVERIFY2(clock.elapsed() >= limits[i] + grace.count(), qPrintable(QString::number(clock.elapsed())));
            QVERIFY(engines[i]->isInterrupted());
            const RunningScriptRecord::LeftOver left = RunningScriptRecord::read(m_record->fileName());
            QVERIFY(left.frozen);
            QCOMPARE(left.culprit(), m_script);
        }
        // They end after all, slow rather than frozen: the mark goes with the last of them.
        for (int i = 0; i < runs; ++i) {
            QVERIFY(watchdog.disarm(tickets[i]));
            QCOMPARE(markedFrozen(*m_record), i + 1 < runs);
        }
        QCOMPARE(RunningScriptRecord::read(m_record->fileName()).culprit(), QString());
        watchdog.setOverrunMark(nullptr);
    }

    // Interrupted at its limit, a run is not yet frozen: the record stays as a healthy run
    // leaves it until the grace is over, and a run within its limit never marks it.
    void runsInTheirLimitOrGraceLeaveNoMark()
    {
        QJSEngine interruptedEngine;
        QJSEngine healthyEngine;
        QJSEngine probeEngine;
        {
            ScriptWatchdog watchdog(1h);
            watchdog.setOverrunMark(m_record->overrunMark());
            const quint64 interrupted = watchdog.arm(&interruptedEngine, 20);
            QTRY_VERIFY_WITH_TIMEOUT(interruptedEngine.isInterrupted(), 30000);
            QVERIFY(!watchdog.isFrozen(interrupted));
            QVERIFY(!markedFrozen(*m_record));
            QVERIFY(watchdog.disarm(interrupted));
            watchdog.setOverrunMark(nullptr);
        }
        {
            // No grace: the probe is frozen as soon as it is interrupted, the healthy run not
            // before its limit.
            ScriptWatchdog watchdog(0ms);
            watchdog.setOverrunMark(m_record->overrunMark());
            const quint64 healthy = watchdog.arm(&healthyEngine, 3600000);
            const quint64 probe = watchdog.arm(&probeEngine, 0);
            QTRY_VERIFY_WITH_TIMEOUT(watchdog.isFrozen(probe), 30000);
            QVERIFY(!watchdog.isFrozen(healthy));
            QVERIFY(watchdog.disarm(probe));
            // Killed now, the healthy run is no freeze: nothing is set aside.
            const RunningScriptRecord::LeftOver left = RunningScriptRecord::read(m_record->fileName());
            QVERIFY(!left.frozen);
            QCOMPARE(left.script, m_script);
            QCOMPARE(left.culprit(), QString());
            QVERIFY(!healthyEngine.isInterrupted());
            QVERIFY(!watchdog.disarm(healthy));
            watchdog.setOverrunMark(nullptr);
        }
    }

    // A script's overruns add up over its runs, each short of the grace: the run that brings
    // them to it is frozen, the record lists the script for the next start, and the script is
    // not armed again. Another script keeps its own count.
    void overrunsOfAScriptAddUpOverItsRuns_data()
    {
        QTest::addColumn<int>("runs");
        QTest::newRow("one") << 1;
        QTest::newRow("two") << 2;
        QTest::newRow("three") << 3;
    }

    void overrunsOfAScriptAddUpOverItsRuns()
    {
        QFETCH(int, runs);
        constexpr auto grace = 600ms;
        // Each run overruns by more than its share, none by the grace when there are two or more.
        const auto share = std::chrono::milliseconds(grace.count() * 6 / 5 / runs);
        ScriptWatchdog watchdog(grace);
        watchdog.setRecord(m_record.get());
        const QByteArray script = RunningScriptRecord::nameOf(m_script);
        const QByteArray other = RunningScriptRecord::nameOf(m_dir->filePath(QStringLiteral("other.js")));
        QJSEngine engine;
        for (int i = 0; i < runs; ++i) {
            QVERIFY(!watchdog.isFrozen(script));
            // Armed without a name: the record's running script is the run's.
            const quint64 ticket = watchdog.arm(&engine, 0);
            QVERIFY(ticket != 0);
            const quint64 otherTicket = watchdog.arm(&engine, 0, other);
            QVERIFY(otherTicket != 0);
            watchdog.disarm(otherTicket);
            const auto target = share * (i + 1);
            // This thread runs on past the limit, as a built-in the interruption cannot stop does.
            QVERIFY(vantorel::test::busyUntil([&] { return watchdog.overrunOf(script) >= target; }, share + 2s));
            if (i + 1 < runs) {
                QVERIFY(!watchdog.isFrozen(ticket));
                QVERIFY(!markedFrozen(*m_record));
            } else {
                QTRY_VERIFY_WITH_TIMEOUT(watchdog.isFrozen(ticket), 30000);
                QVERIFY(markedFrozen(*m_record));
            }
            QVERIFY(watchdog.disarm(ticket));
            QVERIFY(!markedFrozen(*m_record));
        }
        QVERIFY(watchdog.isFrozen(script));
        QVERIFY(!watchdog.isFrozen(other));
        QCOMPARE(watchdog.arm(&engine, 1000), quint64(0));
        QCOMPARE(watchdog.arm(&engine, 1000, script), quint64(0));
        const quint64 otherTicket = watchdog.arm(&engine, 3600000, other);
        QVERIFY(otherTicket != 0);
        QVERIFY(!watchdog.disarm(otherTicket));
        // Nothing runs now; killed, the run leaves the script to be set aside, and only it.
        m_scope.reset();
        const RunningScriptRecord::LeftOver left = RunningScriptRecord::read(m_record->fileName());
        QVERIFY(!left.frozen);
        QCOMPARE(left.script, QString());
        QCOMPARE(left.overran, QStringList(m_script));
        QCOMPARE(left.culprits(), QStringList(m_script));
        watchdog.setRecord(nullptr);
    }

    // A script that overruns a little on every run, each far short of the grace, is frozen
    // once its runs add up to it: on the fourth run here, and never sooner.
    void smallOverrunsOnManyRunsAddUp()
    {
        constexpr auto grace = 300ms;
        // Three runs come to 0.9 of the grace, four to 1.2.
        constexpr auto each = grace * 3 / 10;
        ScriptWatchdog watchdog(grace);
        watchdog.setRecord(m_record.get());
        const QByteArray script = RunningScriptRecord::nameOf(m_script);
        QJSEngine engine;
        int frozenAt = 0;
        for (int run = 1; run <= 6 && frozenAt == 0; ++run) {
            const quint64 ticket = watchdog.arm(&engine, 0, script);
            QVERIFY2(ticket != 0, qPrintable(QStringLiteral("run %1 not armed").arg(run)));
            const auto before = watchdog.overrunOf(script);
            // This thread runs on past the limit by `each` of its own time.
            QVERIFY(vantorel::test::busyUntil([&] { return watchdog.overrunOf(script) >= before + each; }, each + 2s));
            if (watchdog.overrunOf(script) >= grace)
                QTRY_VERIFY_WITH_TIMEOUT(watchdog.isFrozen(ticket), 30000);
            if (watchdog.isFrozen(ticket))
                frozenAt = run;
            watchdog.disarm(ticket);
        }
        QCOMPARE(frozenAt, 4);
        QVERIFY(watchdog.isFrozen(script));
        QCOMPARE(watchdog.arm(&engine, 1000, script), quint64(0));
        m_scope.reset();
        QCOMPARE(RunningScriptRecord::read(m_record->fileName()).overran, QStringList(m_script));
        watchdog.setRecord(nullptr);
    }

    // The overrun is the script thread's own time, not the process's: another thread busy
    // the whole while (the session, a chart's history) adds nothing to it.
    void anotherBusyThreadAddsNoOverrun()
    {
#ifdef Q_OS_LINUX
        constexpr auto grace = 300ms;
        ScriptWatchdog watchdog(grace);
        watchdog.setOverrunMark(m_record->overrunMark());
        const QByteArray script = RunningScriptRecord::nameOf(m_script);
        QJSEngine engine;
        const quint64 ticket = watchdog.arm(&engine, 0, script);
        QTRY_VERIFY_WITH_TIMEOUT(engine.isInterrupted(), 30000);
        // Three times the grace of another thread's CPU time, while this one (the script's)
        // waits for it without running.
        const auto before = watchdog.overrunOf(script);
        std::thread busy([&] { vantorel::test::busyUntil([] { return false; }, 3 * grace); });
        busy.join();
        QVERIFY2(watchdog.overrunOf(script) - before < grace / 3,
                 qPrintable(QString::number((watchdog.overrunOf(script) - before).count())));
        QVERIFY(!watchdog.isFrozen(ticket));
        QVERIFY(!markedFrozen(*m_record));
        QVERIFY(watchdog.disarm(ticket));
        QVERIFY(!watchdog.isFrozen(script));
        watchdog.setOverrunMark(nullptr);
#else
        QSKIP("Threads' own CPU clocks are read on Linux");
#endif
    }

    // The overrun is the running thread's own time: a thread that stands still (a process
    // stopped by a debugger or Ctrl+Z, here one that sleeps) past its limit adds next to none,
    // however long, and is not taken as frozen.
    void aThreadThatStandsStillAddsNoOverrun()
    {
        constexpr auto grace = 300ms;
        ScriptWatchdog watchdog(grace);
        watchdog.setOverrunMark(m_record->overrunMark());
        const QByteArray script = RunningScriptRecord::nameOf(m_script);
        QJSEngine engine;
        std::mutex mutex;
        std::condition_variable wake;
        bool armed = false;
        bool done = false;
        quint64 ticket = 0;
        std::thread standing([&] {
            std::unique_lock<std::mutex> lock(mutex);
            ticket = watchdog.arm(&engine, 0, script);
            armed = true;
            wake.notify_all();
            wake.wait(lock, [&] { return done; });
        });
        const auto letGo = qScopeGuard([&] {
            {
                std::lock_guard<std::mutex> lock(mutex);
                done = true;
            }
            wake.notify_all();
            standing.join();
        });
        {
            std::unique_lock<std::mutex> lock(mutex);
            wake.wait(lock, [&] { return armed; });
        }
        QTRY_VERIFY_WITH_TIMEOUT(engine.isInterrupted(), 30000);
        // Many times the grace by the wall clock, with the watchdog looking every few dozen
        // milliseconds.
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 5 * grace.count() && !watchdog.isFrozen(ticket))
            QTest::qWait(20);
        QVERIFY(!watchdog.isFrozen(ticket));
        QVERIFY(watchdog.overrunOf(script) < grace / 3);
        QVERIFY(!markedFrozen(*m_record));
        QVERIFY(watchdog.disarm(ticket));
        QVERIFY(!watchdog.isFrozen(script));
        watchdog.setOverrunMark(nullptr);
    }

    // A mark handed over while a run is frozen says so at once; once taken back it is no
    // longer written.
    void theMarkTakesTheStateWhenGivenAndNoneAfter()
    {
        QJSEngine engine;
        ScriptWatchdog watchdog(0ms);
        const quint64 ticket = watchdog.arm(&engine, 0);
        QTRY_VERIFY_WITH_TIMEOUT(watchdog.isFrozen(ticket), 30000);
        QVERIFY(!markedFrozen(*m_record));
        watchdog.setOverrunMark(m_record->overrunMark());
        QVERIFY(markedFrozen(*m_record));
        watchdog.setOverrunMark(nullptr);
        QVERIFY(watchdog.disarm(ticket));
        QVERIFY(markedFrozen(*m_record));
    }
};

VANTOREL_TEST_CLASS(TestScriptWatchdog)
#include "tst_ScriptWatchdog.moc"

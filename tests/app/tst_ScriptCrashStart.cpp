#include "common/FileBytes.h"
#include "common/ModalAnswer.h"
#include "common/SanitizerOptions.h"
#include "common/TestMain.h"

#include "ProgramRun.h"

#include "app/KeptAsideWarning.h"
#include "app/MainWindowWorkspaces.h"
#include "app/VantorelApplication.h"
#include "app/VantorelMainWindow.h"
#include "chartwindow/QTAChartChart.h"
#include "scripting/RunningScriptRecord.h"
#include "scripting/ScriptEngine.h"
#include "scripting/ScriptIndicatorPlot.h"
#include "shell/FolderCopy.h"
#include "shell/Folders.h"
#include "shell/ProfileLock.h"
#include "telemetry/CrashExceptionHandler.h"
#include "workspace/WorkspaceModel.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJSEngine>
#include <QAbstractButton>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <qwt_plot_textlabel.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace {

// A study that runs until the time limit of its reading stops it (a second in the custom
// studies menu): the moment a test makes its crash happen in.
const QByteArray kLoopingStudy("var obj = { name: 'Looping', curves: [{}], exec: function() { return [[1]]; } };\n"
                               "for (;;) {}\n");
const QByteArray kCalmStudy("var obj = { name: 'Calm', curves: [{}], exec: function() { return [[1]]; } };\n");

// A study whose one call of a built-in runs for hours (a regular expression that backtracks):
// the time limit asks for its interruption, which the engine sees only once the call returns.
const QByteArray kFrozenStudy("var obj = { name: 'Frozen', curves: [{}], exec: function() { return [[1]]; } };\n"
                              "/a*a*a*a*a*a*a*b/.test('a'.repeat(200));\n");

// The looping study mended: what the user puts back in its place.
const QByteArray kMendedStudy("var obj = { name: 'Looping', curves: [{}], exec: function() { return [[1]]; } };\n");

// The bytes a study set aside by the tests had.
QByteArray studyBytes(const QString &name)
{
    return name == QLatin1String("frozen.js") ? kFrozenStudy : kLoopingStudy;
}

// A chart of a workspace with the looping study, its settings and a drawing on its pane, and
// RSI in panes of their own.
const QByteArray kChartWithStudies("[chart]\nsymbol=EUR/USD\ninterval=m5\ndataFeed=Haverlund\n"
                                   "[indicators]\n000\\name=looping.js\n000\\type=js\n000\\levels=\"30,70\"\n"
                                   "000\\pens\\000\\color=#123456\n000\\pens\\000\\width=3\n"
                                   "000\\drawings\\000\\rtti=15\n000\\drawings\\000\\text=kept note\n"
                                   "000\\drawings\\000\\p1=@Point(40 30)\n"
                                   "001\\name=RSI\n001\\type=talib\n");

#ifdef Q_OS_LINUX

using ProgramRun::failureReport;
using ProgramRun::outputOf;
using ProgramRun::processState;
using ProgramRun::reportRunStarted;
using ProgramRun::reportRuns;
using ProgramRun::ReportRunsEnder;

// The freeze grace of the program's runs here: half the program's own, so that a freeze comes
// sooner; the studies' lengths below are measured in it.
constexpr int kGrace = 5000;

// A start of the program itself with that grace.
std::unique_ptr<QProcess> startGraced(const ProgramRun::Home &home)
{
    QProcessEnvironment extra;
    extra.insert(QStringLiteral("VANTOREL_TEST_FREEZE_GRACE"), QString::number(kGrace));
    return ProgramRun::startProgram(home, extra);
}

// Stops the program (SIGSTOP) at a moment its record names `script` (empty: names no script).
// False when no such moment came.
bool stopWhenNamed(QProcess *run, const QString &record, const QString &script, int timeoutMs)
{
    const pid_t pid = pid_t(run->processId());
    // The callers' time-outs are hang guards, far above what a busy machine takes.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs && run->state() == QProcess::Running) {
        const RunningScriptRecord::LeftOver left = RunningScriptRecord::read(record);
        if (left.found && left.script == script) {
            ::kill(pid, SIGSTOP);
            // Not stopped within the hang guard: let go and try again.
            QElapsedTimer stopping;
            stopping.start();
            while (processState(pid) != 'T' && stopping.elapsed() < 10000)
                QTest::qSleep(1);
            // Still there once it stands still: nothing runs between now and the signal.
            const RunningScriptRecord::LeftOver now = RunningScriptRecord::read(record);
            if (processState(pid) == 'T' && now.found && now.script == script)
                return true;
            ::kill(pid, SIGCONT);
        }
        run->waitForFinished(2);
    }
    return false;
}

// The time a thread of a process has run, in milliseconds; -1 when there is no such thread.
qint64 threadCpuMs(pid_t pid, pid_t thread)
{
    // After the name: the state, then the 11th and 12th fields from it are user and system time.
    const QList<QByteArray> fields = ProgramRun::statFields(pid, thread);
    if (fields.size() < 13)
        return -1;
    const long ticks = ::sysconf(_SC_CLK_TCK);
    return (fields.at(11).toLongLong() + fields.at(12).toLongLong()) * 1000 / (ticks > 0 ? ticks : 100);
}

// This thread's own time in milliseconds.
qint64 ownCpuMs()
{
    timespec now;
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// How many 'a's /a*a*a*b/ has to fail on for one test() of it to take about `ms` of a
// thread's time on this machine: one call of a built-in that the time limit cannot stop.
int backtrackingLength(qint64 ms)
{
    // The pattern backtracks in the cube of the length: measured near a second, so that a busy
    // machine's noise in one short run does not grow into a wrong power.
    QJSEngine engine;
    const auto timeOf = [&engine](int length) {
        const qint64 start = ownCpuMs();
        engine.evaluate(QStringLiteral("/a*a*a*b/.test('a'.repeat(%1))").arg(length));
        return std::max<qint64>(ownCpuMs() - start, 1);
    };
    int length = 32;
    for (;;) {
        const qint64 took = timeOf(length);
        if (took >= 1000) {
            // The middle of three: a moment when another process shares this core (a busy
            // machine) gives a time far off the one the program's run takes.
            qint64 times[] = {took, timeOf(length), timeOf(length)};
            std::sort(std::begin(times), std::end(times));
            return int(length * std::cbrt(double(ms) / double(times[1])));
        }
        length = took < 100 ? length * 2 : int(length * 1.5);
    }
}

// Makes the thread `thread` of the stopped program crash as it goes on (a SIGSEGV of its own,
// as a fault of that thread gives); the main thread is the one numbered as the process.
void crashStoppedThread(QProcess *run, pid_t thread)
{
    const pid_t pid = pid_t(run->processId());
    ::syscall(SYS_tgkill, pid, thread, SIGSEGV);
    ::kill(pid, SIGCONT);
}

// A thread of the program other than the main one that takes SIGSEGV; 0 when none does.
pid_t otherThread(QProcess *run)
{
    const pid_t pid = pid_t(run->processId());
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString &entry : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const pid_t thread = pid_t(entry.toInt());
        if (thread == 0 || thread == pid)
            continue;
        bool ok = false;
        const qulonglong blocked =
            ProgramRun::statusField(pid, "SigBlk", thread).value_or(QByteArray()).toULongLong(&ok, 16);
        if (ok && !(blocked & (1ULL << (SIGSEGV - 1))))
            return thread;
    }
    return 0;
}

// A run of this test program that starts the application on `profile` and checks what it
// shows: `setAside` the study it must have set aside, empty when none, and `told` what the
// warning says of it.
// With `frozenHolder`, the run still holding the profile, that does not answer: the start
// offers to end it, and goes on once it is ended.
// `offered`, when given, is what the offer to end it says; with `cancel` the user lets it be
// and the start ends, still naming it.
bool checkedStart(const QString &profile, const QString &scratch, const QString &setAside, QByteArray *output,
                  const QString &told = QStringLiteral("crashed while the script"), qint64 frozenHolder = 0,
                  const QString &offered = QString(), bool cancel = false)
{
    QProcessEnvironment env = ProgramRun::testEnvironment(profile, scratch);
    env.insert(QStringLiteral("VANTOREL_TEST_FREEZE_GRACE"), QString::number(kGrace));
    if (frozenHolder > 0)
        env.insert(QStringLiteral("VANTOREL_TEST_FROZEN_HOLDER"), QString::number(frozenHolder));
    if (!offered.isEmpty())
        env.insert(QStringLiteral("VANTOREL_TEST_OFFERED"), offered);
    if (cancel)
        env.insert(QStringLiteral("VANTOREL_TEST_CANCEL"), QStringLiteral("1"));
    env.insert(QStringLiteral("VANTOREL_TEST_SET_ASIDE"), setAside.isEmpty() ? QStringLiteral("-") : setAside);
    env.insert(QStringLiteral("VANTOREL_TEST_TOLD"), told);
    QProcess child;
    ProgramRun::startTest(&child, env, QStringLiteral("tst_ScriptCrashStartRun"));
    *output = ProgramRun::endOf(&child, 180000);
    return ProgramRun::passed(&child, *output, "tst_ScriptCrashStartRun::startsAfterTheEnd()");
}

#endif

} // namespace

// The program itself, in a process of its own, ended while a script of the indicators folder
// runs (the custom studies menu reads each one at start): by a crash, the crash handler sets
// that script aside at the next start and names it; by a kill, or by a crash outside any script,
// nothing is set aside. A crash is made with SIGSEGV, which the crash handler takes as a fault.
class tst_ScriptCrashStart : public QObject
{
    Q_OBJECT

#ifdef Q_OS_LINUX
    // A start of the program that crashes while the custom studies menu reads looping.js (the
    // indicators folder also holds calm.js): the crash handler marks the record and starts the
    // crash report, which is ended. Gives the study's path.
    static QString crashInLoopingStudy(const ProgramRun::Home &home, const ReportRunsEnder &reports)
    {
        [&] {
            QVERIFY(QDir().mkpath(home.indicators()));
            writeBytes(home.indicators() + QStringLiteral("/looping.js"), kLoopingStudy);
            writeBytes(home.indicators() + QStringLiteral("/calm.js"), kCalmStudy);
        }();
        const QString looping = home.indicators() + QStringLiteral("/looping.js");
        [&] {
            std::unique_ptr<QProcess> first = startGraced(home);
            QVERIFY2(first->waitForStarted(30000), qPrintable(first->errorString()));
            QVERIFY2(stopWhenNamed(first.get(), home.record(), looping, 120000), outputOf(first.get()).constData());
            // Studies run on the main thread.
            crashStoppedThread(first.get(), pid_t(first->processId()));
            QVERIFY(first->waitForFinished(60000));
            QCOMPARE(first->exitStatus(), QProcess::CrashExit);
            QCOMPARE(first->exitCode(), int(SIGSEGV));
            const RunningScriptRecord::LeftOver left = RunningScriptRecord::read(home.record());
            QCOMPARE(left.script, looping);
            QVERIFY(left.crashed);
            QVERIFY(!left.otherThreadCrashed);
            QVERIFY(left.crashHandlerArmed);
            QVERIFY(reportRunStarted(home));
            reports.endAll();
        }();
        return looping;
    }

    // A start of the program that freezes while the custom studies menu reads frozen.js (the
    // indicators folder also holds calm.js), left running once the record marks it frozen.
    // Half the grace of the study's own time past its limit it is not yet marked: a study that
    // runs that long past its limit is no freeze. Gives the study's path.
    static QString startFrozen(const ProgramRun::Home &home, std::unique_ptr<QProcess> *run)
    {
        [&] {
            QVERIFY(QDir().mkpath(home.indicators()));
            writeBytes(home.indicators() + QStringLiteral("/frozen.js"), kFrozenStudy);
            writeBytes(home.indicators() + QStringLiteral("/calm.js"), kCalmStudy);
        }();
        const QString frozen = home.indicators() + QStringLiteral("/frozen.js");
        [&] {
            *run = startGraced(home);
            QProcess *first = run->get();
            QVERIFY2(first->waitForStarted(30000), qPrintable(first->errorString()));
            const pid_t pid = pid_t(first->processId());
            RunningScriptRecord::LeftOver left;
            QTRY_VERIFY_WITH_TIMEOUT((left = RunningScriptRecord::read(home.record()), left.script == frozen)
                                         || first->state() == QProcess::NotRunning,
                                     90000);
            QVERIFY2(first->state() == QProcess::Running, outputOf(first).constData());
            // The main thread runs the study: its own time from here on is the study's.
            const qint64 named = threadCpuMs(pid, pid);
            QVERIFY(named >= 0);
            QTRY_VERIFY_WITH_TIMEOUT(threadCpuMs(pid, pid) >= named + ScriptEngine::LoadLimit + kGrace / 2
                                         || first->state() == QProcess::NotRunning,
                                     90000);
            left = RunningScriptRecord::read(home.record());
            QCOMPARE(left.script, frozen);
            QVERIFY2(!left.frozen && left.overran.isEmpty(), "marked frozen half the grace past its limit");
            // Marked its limit and the grace of its own time after the study's start: a run not
            // marked by 3 s of its time after that fails here, at once.
            const qint64 due = named + ScriptEngine::LoadLimit + kGrace + 3000;
            QTRY_VERIFY_WITH_TIMEOUT((left = RunningScriptRecord::read(home.record()), left.frozen)
                                         || threadCpuMs(pid, pid) >= due || first->state() == QProcess::NotRunning,
                                     90000);
            QVERIFY2(first->state() == QProcess::Running, outputOf(first).constData());
            left = RunningScriptRecord::read(home.record());
            QVERIFY2(left.frozen, qPrintable(QStringLiteral("not marked frozen after %1 ms of the study's time")
                                                 .arg(threadCpuMs(pid, pid) - named)));
            QCOMPARE(left.script, frozen);
            QCOMPARE(left.overran, QStringList(frozen));
            // It never got as far as its window's workspace.
            QVERIFY(QDir(home.workspace()).entryList({QStringLiteral("*.chart")}).isEmpty());
        }();
        return frozen;
    }

    enum End { Crash, FreezeThenKill, FreezeThenCrashElsewhere };

    // Such a start, once the record marks it frozen, ended by a crash of another thread than
    // the study's. Gives the study's path.
    static QString crashElsewhereInFrozenStart(const ProgramRun::Home &home, const ReportRunsEnder &reports)
    {
        std::unique_ptr<QProcess> first;
        const QString frozen = startFrozen(home, &first);
        if (QTest::currentTestFailed())
            return frozen;
        [&] {
            ::kill(pid_t(first->processId()), SIGSTOP);
            while (processState(pid_t(first->processId())) != 'T')
                first->waitForFinished(2);
            const pid_t thread = otherThread(first.get());
            QVERIFY(thread != 0);
            crashStoppedThread(first.get(), thread);
            QVERIFY(first->waitForFinished(60000));
            QCOMPARE(first->exitStatus(), QProcess::CrashExit);
            const RunningScriptRecord::LeftOver left = RunningScriptRecord::read(home.record());
            QCOMPARE(left.script, frozen);
            QVERIFY(left.frozen);
            QVERIFY(!left.crashed);
            QVERIFY(left.otherThreadCrashed);
            QVERIFY(reportRunStarted(home));
            reports.endAll();
        }();
        return frozen;
    }

    // Such a start, killed once the record marks it frozen, as a user ends a window that does
    // not answer. Gives the study's path.
    static QString killFrozenStart(const ProgramRun::Home &home)
    {
        std::unique_ptr<QProcess> first;
        const QString frozen = startFrozen(home, &first);
        if (QTest::currentTestFailed())
            return frozen;
        [&] {
            ::kill(pid_t(first->processId()), SIGKILL);
            QVERIFY(first->waitForFinished(60000));
            QCOMPARE(first->exitCode(), int(SIGKILL));
            const RunningScriptRecord::LeftOver left = RunningScriptRecord::read(home.record());
            QCOMPARE(left.script, frozen);
            QVERIFY(left.frozen);
            QVERIFY(!left.crashed);
            QVERIFY(!left.otherThreadCrashed);
            QVERIFY(left.crashHandlerArmed);
            QVERIFY(reportRuns(home).isEmpty());
        }();
        return frozen;
    }
#endif

private slots:
    void initTestCase()
    {
#if !defined(Q_OS_LINUX) || !defined(VANTOREL_PROGRAM)
        QSKIP("the program is ended by signals, and found in /proc, on Linux");
#endif
        if (!CrashExceptionHandler::isSupported())
            QSKIP("no crash handler in this build");
    }

#ifdef Q_OS_LINUX
    // Started twice: the first start ends while a study runs, with a crash, or killed while the
    // study the time limit cannot stop freezes it; the second shows the main window, keeps the
    // study's bytes aside, names it in the log and quits leaving no record.
    void scriptThatEndsTheFirstStartIsSetAside_data()
    {
        QTest::addColumn<int>("end");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("said");
        QTest::newRow("crash") << int(Crash) << QStringLiteral("looping.js") << QByteArray();
        QTest::newRow("freeze, then a kill") << int(FreezeThenKill) << QStringLiteral("frozen.js")
                                             << QByteArray("did not stop");
        QTest::newRow("freeze, then a crash elsewhere")
            << int(FreezeThenCrashElsewhere) << QStringLiteral("frozen.js")
            << QByteArray("while it ran on past it the program crashed elsewhere than in the script");
    }

    void scriptThatEndsTheFirstStartIsSetAside()
    {
        QFETCH(int, end);
        QFETCH(QString, name);
        QFETCH(QByteArray, said);
        ProgramRun::Home home;
        QVERIFY(home.dir.isValid());
        const ReportRunsEnder reports{home};
        const QString script = end == Crash            ? crashInLoopingStudy(home, reports)
                               : end == FreezeThenKill ? killFrozenStart(home)
                                                       : crashElsewhereInFrozenStart(home, reports);
        if (QTest::currentTestFailed())
            return;

        std::unique_ptr<QProcess> second = startGraced(home);
        QVERIFY2(second->waitForStarted(30000), qPrintable(second->errorString()));
        QByteArray output;
        // The first window has opened its workspace: three charts on a profile that had none.
        QTRY_VERIFY_WITH_TIMEOUT((output = outputOf(second.get()),
                                  QDir(home.workspace()).entryList({QStringLiteral("*.chart")}).size() == 3
                                      || second->state() == QProcess::NotRunning),
                                 120000);
        QVERIFY2(second->state() == QProcess::Running, output.constData());
        const QStringList aside = QDir(home.indicators()).entryList({name + QStringLiteral(".unreadable-*")});
        QCOMPARE(aside.size(), 1);
        QCOMPARE(bytesOf(home.indicators() + QLatin1Char('/') + aside.first()), studyBytes(name));
        QVERIFY(!QFile::exists(script));
        QCOMPARE(bytesOf(home.indicators() + QStringLiteral("/calm.js")), kCalmStudy);
        // The log names it.
        QVERIFY2(output.contains(QFile::encodeName(script)) && output.contains(aside.first().toUtf8())
                     && output.contains(said),
                 output.constData());
        const RunningScriptRecord::LeftOver running = RunningScriptRecord::read(home.record());
        QVERIFY(running.found && running.script.isEmpty() && !running.crashed && !running.frozen
                && running.crashHandlerArmed);

        QCOMPARE(::kill(pid_t(second->processId()), SIGTERM), 0);
        QVERIFY(second->waitForFinished(60000));
        output = outputOf(second.get());
        QVERIFY2(second->exitStatus() == QProcess::NormalExit && second->exitCode() == 0, output.constData());
        // A clean quit leaves no record behind, and no crash report.
        QVERIFY(!QFile::exists(home.record()));
        QVERIFY(reportRuns(home).isEmpty());
        QVERIFY(QDir(home.indicators()).exists(aside.first()));
    }

    // The start after such a kill warns that the study froze the program.
    void startAfterAFreezeWarnsThatTheScriptDidNotStop()
    {
        ProgramRun::Home home;
        QVERIFY(home.dir.isValid());
        const ReportRunsEnder reports{home};
        killFrozenStart(home);
        if (QTest::currentTestFailed())
            return;
        QByteArray checked;
        QVERIFY2(checkedStart(home.profile(), home.dir.path(), QStringLiteral("frozen.js"), &checked,
                              QStringLiteral("froze: the script")),
                 failureReport(checked).constData());
    }

    // Study files whose values would run on forever where the custom studies menu reads them
    // at start: the program reads them within its time limit, so the first start answers, sets
    // nothing aside and quits cleanly.
    void studyValuesReadAtStartLetTheFirstStartAnswer_data()
    {
        QTest::addColumn<QByteArray>("study");
        QTest::newRow("name whose text never ends")
            << QByteArray("var obj={name:{toString:function(){for(;;){}}},exec:function(){return [[1]]}}\n");
        QTest::newRow("setter of the global obj")
            << QByteArray("Object.defineProperty((0,eval)('this'),'obj',{get:function(){return {name:'s'}},"
                          "set:function(){for(;;){}}})\n");
    }

    void studyValuesReadAtStartLetTheFirstStartAnswer()
    {
        QFETCH(QByteArray, study);
        ProgramRun::Home home;
        QVERIFY(home.dir.isValid());
        const ReportRunsEnder reports{home};
        QVERIFY(QDir().mkpath(home.indicators()));
        const QString values = home.indicators() + QStringLiteral("/values.js");
        writeBytes(values, study);
        writeBytes(home.indicators() + QStringLiteral("/calm.js"), kCalmStudy);

        std::unique_ptr<QProcess> run = startGraced(home);
        QVERIFY2(run->waitForStarted(30000), qPrintable(run->errorString()));
        // The first window has opened its workspace, which comes after the studies menu.
        QTRY_VERIFY_WITH_TIMEOUT(QDir(home.workspace()).entryList({QStringLiteral("*.chart")}).size() == 3
                                     || run->state() == QProcess::NotRunning,
                                 120000);
        QVERIFY2(run->state() == QProcess::Running, outputOf(run.get()).constData());
        const RunningScriptRecord::LeftOver running = RunningScriptRecord::read(home.record());
        QVERIFY(running.found && !running.frozen && !running.crashed);
        QCOMPARE(bytesOf(values), study);
        QVERIFY(QDir(home.indicators()).entryList({QStringLiteral("*.unreadable-*")}).isEmpty());

        QCOMPARE(::kill(pid_t(run->processId()), SIGTERM), 0);
        QVERIFY(run->waitForFinished(60000));
        QVERIFY2(run->exitStatus() == QProcess::NormalExit && run->exitCode() == 0, outputOf(run.get()).constData());
        QVERIFY(!QFile::exists(home.record()));
        QVERIFY(reportRuns(home).isEmpty());
    }

    // A program stopped (Ctrl+Z, a debugger, a paused machine) while a heavy but healthy study
    // runs on past its limit, and let go on after longer than the grace: the time it stood still
    // is no overrun. Killed at once after, nothing is set aside.
    void aStopOfTheProgramIsNoFreeze()
    {
        ProgramRun::Home home;
        QVERIFY(home.dir.isValid());
        const ReportRunsEnder reports{home};
        QVERIFY(QDir().mkpath(home.indicators()));
        // Its limit and half the grace of its own time in one call: past the menu's limit, and
        // ending well within the grace after it.
        const QString heavy = home.indicators() + QStringLiteral("/heavy.js");
        const QByteArray heavyStudy = "var obj = { name: 'Heavy', curves: [{}], exec: function() { return [[1]]; } };\n"
                                      "/a*a*a*b/.test('a'.repeat("
                                      + QByteArray::number(backtrackingLength(ScriptEngine::LoadLimit + kGrace / 2)) + "));\n";
        writeBytes(heavy, heavyStudy);

        std::unique_ptr<QProcess> run = startGraced(home);
        QVERIFY2(run->waitForStarted(30000), qPrintable(run->errorString()));
        const pid_t pid = pid_t(run->processId());
        RunningScriptRecord::LeftOver left;
        QTRY_VERIFY_WITH_TIMEOUT((left = RunningScriptRecord::read(home.record()), left.script == heavy)
                                     || run->state() == QProcess::NotRunning,
                                 90000);
        QVERIFY2(run->state() == QProcess::Running, outputOf(run.get()).constData());
        // Past its limit by its own time: the watchdog has asked for its interruption.
        const qint64 named = threadCpuMs(pid, pid);
        QTRY_VERIFY_WITH_TIMEOUT(threadCpuMs(pid, pid) >= named + ScriptEngine::LoadLimit + 500
                                     || RunningScriptRecord::read(home.record()).script != heavy,
                                 90000);
        ::kill(pid, SIGSTOP);
        while (processState(pid) != 'T')
            run->waitForFinished(2);
        QVERIFY2(RunningScriptRecord::read(home.record()).script == heavy, "the study ended before the stop");
        // How long it stands still is what is tried: longer than the grace.
        QElapsedTimer stopped;
        stopped.start();
        while (stopped.elapsed() < kGrace + 3000)
            QTest::qSleep(100);
        const qint64 before = threadCpuMs(pid, pid);
        QCOMPARE(::kill(pid, SIGCONT), 0);
        // Killed once it has run a little again (the watchdog looks every 50 ms).
        QTRY_VERIFY_WITH_TIMEOUT(threadCpuMs(pid, pid) >= before + 300 || run->state() == QProcess::NotRunning, 60000);
        ::kill(pid, SIGKILL);
        QVERIFY(run->waitForFinished(60000));
        QCOMPARE(run->exitCode(), int(SIGKILL));
        left = RunningScriptRecord::read(home.record());
        QVERIFY(!left.frozen);
        QCOMPARE(left.overran, QStringList());
        QCOMPARE(left.culprits(), QStringList());

        QByteArray checked;
        QVERIFY2(checkedStart(home.profile(), home.dir.path(), QString(), &checked), failureReport(checked).constData());
        QCOMPARE(bytesOf(heavy), heavyStudy);
    }

    // A study that holds the program some seconds past its limit each time it runs, never long
    // enough for one run to be taken as frozen, read by the studies menu and on three charts:
    // its overruns add up, and once they come to the grace it is frozen and runs no more, and
    // the program answers. Killed then, the next start sets it aside, and answers.
    void overrunsThatAddUpFreezeTheStudy()
    {
        ProgramRun::Home home;
        QVERIFY(home.dir.isValid());
        const ReportRunsEnder reports{home};
        // Each run its limit and 0.7 of the grace of its own time: the menu's 0.7 of the grace
        // past its limit, a chart's a second less; runs a third shorter than measured still add
        // up to the grace. Waits are long: on a busy machine that time comes slowly.
        const int length = backtrackingLength(ScriptEngine::LoadLimit + kGrace * 7 / 10);
        const QByteArray slowStudy = "var obj = { name: 'Slow', curves: [{}], exec: function() { return [[1]]; } };\n"
                                     "/a*a*a*b/.test('a'.repeat("
                                     + QByteArray::number(length) + "));\n";
        QVERIFY(QDir().mkpath(home.indicators()));
        const QString slow = home.indicators() + QStringLiteral("/slow.js");
        writeBytes(slow, slowStudy);
        const QString desk = home.profile() + QStringLiteral("/workspaces/Desk");
        QVERIFY(QDir().mkpath(desk));
        for (const char *chart : {"001eurusd-m5.chart", "002gbpusd-m5.chart", "003usdjpy-m5.chart"})
            writeBytes(desk + QLatin1Char('/') + QLatin1String(chart),
                       "[chart]\nsymbol=EUR/USD\ninterval=m5\ndataFeed=Haverlund\n"
                       "[indicators]\n000\\name=slow.js\n000\\type=js\n");

        std::unique_ptr<QProcess> first = startGraced(home);
        QVERIFY2(first->waitForStarted(30000), qPrintable(first->errorString()));
        const pid_t pid = pid_t(first->processId());
        RunningScriptRecord::LeftOver left;
        QTRY_VERIFY_WITH_TIMEOUT((left = RunningScriptRecord::read(home.record()), left.script == slow)
                                     || first->state() == QProcess::NotRunning,
                                 240000);
        // Studies run on the main thread: its time from here on is theirs, and little else's.
        const qint64 named = threadCpuMs(pid, pid);
        QVERIFY(named >= 0);
        // The menu's and the charts' runs, one after another or side by side, add up: the study
        // is listed before they are done, though no run alone comes near the grace (the runs'
        // length is chosen so). Their limits and the grace are some 11 s of the main thread's
        // time; a study not listed well after that fails here, not at the test's time-out.
        const qint64 due = named + 3 * ScriptEngine::StudyLimit + kGrace + 15000;
        QElapsedTimer waited;
        waited.start();
        QTRY_VERIFY2_WITH_TIMEOUT((left = RunningScriptRecord::read(home.record()), !left.overran.isEmpty())
                                      || threadCpuMs(pid, pid) >= due || first->state() == QProcess::NotRunning,
                                  qPrintable(QStringLiteral("not listed after %1 ms of the main thread's time in %2 ms "
                                                            "(runs of %3 'a's); the record names \"%4\"")
                                                 .arg(threadCpuMs(pid, pid) - named)
                                                 .arg(waited.elapsed())
                                                 .arg(length)
                                                 .arg(RunningScriptRecord::read(home.record()).script)),
                                  240000);
        QVERIFY2(first->state() == QProcess::Running, outputOf(first.get()).constData());
        left = RunningScriptRecord::read(home.record());
        QVERIFY2(!left.overran.isEmpty(), qPrintable(QStringLiteral("not listed after %1 ms of the main thread's time")
                                                         .arg(threadCpuMs(pid, pid) - named)));
        QCOMPARE(left.overran, QStringList(slow));
        // And runs no more: the program answers.
        // Once is enough: an answer is kept (the macro asks again after it).
        bool answered = false;
        QTRY_VERIFY_WITH_TIMEOUT((answered = answered || ProfileLock::holderAnswers(home.profile(), 1000) == ProfileLock::Answered)
                                     || first->state() == QProcess::NotRunning,
                                 60000);
        QVERIFY2(first->state() == QProcess::Running, outputOf(first.get()).constData());
        ::kill(pid_t(first->processId()), SIGKILL);
        QVERIFY(first->waitForFinished(60000));
        QCOMPARE(RunningScriptRecord::read(home.record()).culprits(), QStringList(slow));

        std::unique_ptr<QProcess> second = startGraced(home);
        QVERIFY2(second->waitForStarted(30000), qPrintable(second->errorString()));
        answered = false;
        QTRY_VERIFY2_WITH_TIMEOUT((answered = answered || ProfileLock::holderAnswers(home.profile(), 1000) == ProfileLock::Answered)
                                      || second->state() == QProcess::NotRunning,
                                  outputOf(second.get()).constData(), 120000);
        QVERIFY2(second->state() == QProcess::Running, outputOf(second.get()).constData());
        const QStringList aside = QDir(home.indicators()).entryList({QStringLiteral("slow.js.unreadable-*")});
        QCOMPARE(aside.size(), 1);
        QVERIFY(!QFile::exists(slow));
        QByteArray output;
        QTRY_VERIFY_WITH_TIMEOUT((output = outputOf(second.get()), output.contains(aside.first().toUtf8())), 30000);
        QVERIFY2(output.contains("ran on past its time limits for " + ScriptEngine::limitText(kGrace).toUtf8() + " in all"),
                 output.constData());
        QCOMPARE(::kill(pid_t(second->processId()), SIGTERM), 0);
        QVERIFY(second->waitForFinished(60000));
        QVERIFY(!QFile::exists(home.record()));
    }

    // A start while the program is frozen by a study: the frozen run does not answer, the start
    // says so with its process id and ends it at the user's word, then goes on, setting the study
    // aside as it would after any kill of the frozen run.
    void aFrozenRunIsOfferedToBeEnded()
    {
        ProgramRun::Home home;
        QVERIFY(home.dir.isValid());
        const ReportRunsEnder reports{home};
        std::unique_ptr<QProcess> first;
        startFrozen(home, &first);
        if (QTest::currentTestFailed())
            return;
        QByteArray checked;
        QVERIFY2(checkedStart(home.profile(), home.dir.path(), QStringLiteral("frozen.js"), &checked,
                              QStringLiteral("froze: the script"), first->processId()),
                 failureReport(checked).constData());
        QVERIFY(first->waitForFinished(60000));
        QCOMPARE(first->exitCode(), int(SIGKILL));
        QVERIFY(reportRuns(home).isEmpty());
    }

    // The start after such a crash shows one warning that names the study, the custom studies
    // menu without it, and a chart of the workspace that used it open without it.
    void startAfterTheCrashWarnsAndOpensTheChart()
    {
        ProgramRun::Home home;
        QVERIFY(home.dir.isValid());
        const ReportRunsEnder reports{home};
        QVERIFY(QDir().mkpath(home.profile() + QStringLiteral("/workspaces/Desk")));
        writeBytes(home.profile() + QStringLiteral("/workspaces/Desk/001eurusd-m5.chart"), kChartWithStudies);
        crashInLoopingStudy(home, reports);
        if (QTest::currentTestFailed())
            return;
        QByteArray checked;
        QVERIFY2(checkedStart(home.profile(), home.dir.path(), QStringLiteral("looping.js"), &checked),
                 failureReport(checked).constData());
    }

    // A crash while no script runs (the main window up, every study read) sets nothing aside.
    void crashOutsideAnyScriptSetsNothingAside()
    {
        ProgramRun::Home home;
        QVERIFY(home.dir.isValid());
        const ReportRunsEnder reports{home};
        QVERIFY(QDir().mkpath(home.indicators()));
        writeBytes(home.indicators() + QStringLiteral("/calm.js"), kCalmStudy);

        std::unique_ptr<QProcess> run = startGraced(home);
        QVERIFY2(run->waitForStarted(30000), qPrintable(run->errorString()));
        QTRY_VERIFY_WITH_TIMEOUT(QDir(home.workspace()).entryList({QStringLiteral("*.chart")}).size() == 3
                                     || run->state() == QProcess::NotRunning,
                                 120000);
        QVERIFY2(stopWhenNamed(run.get(), home.record(), QString(), 60000), outputOf(run.get()).constData());
        crashStoppedThread(run.get(), pid_t(run->processId()));
        QVERIFY(run->waitForFinished(60000));
        QCOMPARE(run->exitStatus(), QProcess::CrashExit);
        const RunningScriptRecord::LeftOver left = RunningScriptRecord::read(home.record());
        QVERIFY(left.found);
        // No thread runs a script: the crash is another thread's than a script's.
        QVERIFY(!left.crashed);
        QVERIFY(left.otherThreadCrashed);
        QCOMPARE(left.script, QString());
        QVERIFY(reportRunStarted(home));
        reports.endAll();

        QByteArray checked;
        QVERIFY2(checkedStart(home.profile(), home.dir.path(), QString(), &checked), failureReport(checked).constData());
    }

    // A crash of another thread (the session's, the thread pool's) while a study runs on the
    // main thread is not the study's: it stays where it is, and the next start reads it again.
    void crashOfAnotherThreadWhileAStudyRunsSetsNothingAside()
    {
        ProgramRun::Home home;
        QVERIFY(home.dir.isValid());
        const ReportRunsEnder reports{home};
        QVERIFY(QDir().mkpath(home.indicators()));
        const QString looping = home.indicators() + QStringLiteral("/looping.js");
        writeBytes(looping, kLoopingStudy);

        std::unique_ptr<QProcess> run = startGraced(home);
        QVERIFY2(run->waitForStarted(30000), qPrintable(run->errorString()));
        QVERIFY2(stopWhenNamed(run.get(), home.record(), looping, 120000), outputOf(run.get()).constData());
        const pid_t thread = otherThread(run.get());
        QVERIFY(thread != 0);
        crashStoppedThread(run.get(), thread);
        QVERIFY(run->waitForFinished(60000));
        QCOMPARE(run->exitStatus(), QProcess::CrashExit);
        QCOMPARE(run->exitCode(), int(SIGSEGV));
        const RunningScriptRecord::LeftOver left = RunningScriptRecord::read(home.record());
        QCOMPARE(left.script, looping);
        QVERIFY(!left.crashed);
        QVERIFY(left.otherThreadCrashed);
        QVERIFY(left.crashHandlerArmed);
        QVERIFY(reportRunStarted(home));
        reports.endAll();

        QByteArray checked;
        QVERIFY2(checkedStart(home.profile(), home.dir.path(), QString(), &checked), failureReport(checked).constData());
        QCOMPARE(bytesOf(looping), kLoopingStudy);
    }

    // Killed while a study runs (the machine going down, a user's kill): the crash handler
    // would have marked a crash, so this is none, and the study stays where it is.
    void killWhileAScriptRunsSetsNothingAside()
    {
        ProgramRun::Home home;
        QVERIFY(home.dir.isValid());
        const ReportRunsEnder reports{home};
        QVERIFY(QDir().mkpath(home.indicators()));
        const QString looping = home.indicators() + QStringLiteral("/looping.js");
        writeBytes(looping, kLoopingStudy);

        std::unique_ptr<QProcess> run = startGraced(home);
        QVERIFY2(run->waitForStarted(30000), qPrintable(run->errorString()));
        QVERIFY2(stopWhenNamed(run.get(), home.record(), looping, 120000), outputOf(run.get()).constData());
        ::kill(pid_t(run->processId()), SIGKILL);
        QVERIFY(run->waitForFinished(60000));
        QCOMPARE(run->exitCode(), int(SIGKILL));
        const RunningScriptRecord::LeftOver left = RunningScriptRecord::read(home.record());
        QCOMPARE(left.script, looping);
        QVERIFY(!left.crashed);
        QVERIFY(left.crashHandlerArmed);
        QVERIFY(reportRuns(home).isEmpty());

        QByteArray checked;
        QVERIFY2(checkedStart(home.profile(), home.dir.path(), QString(), &checked), failureReport(checked).constData());
        QCOMPARE(bytesOf(looping), kLoopingStudy);
    }

    // Without a crash handler (this test program has none) a run that ends while a script runs
    // cannot say whether it crashed: the script is set aside, and the warning says so.
    void endWithoutACrashHandlerSetsTheScriptAside()
    {
        QTemporaryDir scratch;
        const QString profile = scratch.filePath(QStringLiteral("profile"));
        QVERIFY(QDir().mkpath(profile + QStringLiteral("/indicators")));
        writeBytes(profile + QStringLiteral("/indicators/looping.js"), kLoopingStudy);
        QProcess holder;
        ProgramRun::startTest(&holder, ProgramRun::testEnvironment(profile, scratch.path()),
                              QStringLiteral("tst_ScriptCrashHoldRun"));
        QByteArray output;
        QTRY_VERIFY_WITH_TIMEOUT((output += holder.readAll(), output.contains("HOLDING"))
                                     || holder.state() == QProcess::NotRunning,
                                 120000);
        QVERIFY2(output.contains("HOLDING"), output.constData());
        holder.kill();
        QVERIFY(holder.waitForFinished(30000));
        const RunningScriptRecord::LeftOver left = RunningScriptRecord::read(profile + QStringLiteral("/running-script"));
        QCOMPARE(left.script, profile + QStringLiteral("/indicators/looping.js"));
        QVERIFY(!left.crashed);
        QVERIFY(!left.crashHandlerArmed);

        QByteArray checked;
        QVERIFY2(checkedStart(profile, scratch.path(), QStringLiteral("looping.js"), &checked,
                              QStringLiteral("ended without quitting while the script")),
                 failureReport(checked).constData());
    }

    // A run that holds a study's name and does not answer (its main thread waits), not yet
    // marked frozen, with a crash handler that would tell a crash: the next start offers to end
    // it in words that say it has not returned, not that it froze. Ended at the user's word,
    // the study is set aside; let be, the start ends naming it still.
    void endingARunThatHasNotReturnedSetsItsScriptAside_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("End Process") << false;
        QTest::newRow("Cancel") << true;
    }

    void endingARunThatHasNotReturnedSetsItsScriptAside()
    {
        QFETCH(bool, cancel);
        QTemporaryDir scratch;
        const QString profile = scratch.filePath(QStringLiteral("profile"));
        QVERIFY(QDir().mkpath(profile + QStringLiteral("/indicators")));
        const QString looping = profile + QStringLiteral("/indicators/looping.js");
        writeBytes(looping, kLoopingStudy);
        QProcess holder;
        QProcessEnvironment env = ProgramRun::testEnvironment(profile, scratch.path());
        env.insert(QStringLiteral("VANTOREL_TEST_ARMED"), QStringLiteral("1"));
        ProgramRun::startTest(&holder, env, QStringLiteral("tst_ScriptCrashHoldRun"));
        const auto ended = qScopeGuard([&] {
            holder.kill();
            holder.waitForFinished(30000);
        });
        QByteArray output;
        QTRY_VERIFY_WITH_TIMEOUT((output += holder.readAll(), output.contains("HOLDING"))
                                     || holder.state() == QProcess::NotRunning,
                                 120000);
        QVERIFY2(output.contains("HOLDING"), output.constData());
        RunningScriptRecord::LeftOver left = RunningScriptRecord::read(profile + QStringLiteral("/running-script"));
        QCOMPARE(left.script, looping);
        QVERIFY(left.crashHandlerArmed);
        QVERIFY(!left.frozen);
        QVERIFY(left.culprit().isEmpty());

        QByteArray checked;
        QVERIFY2(checkedStart(profile, scratch.path(), cancel ? QString() : QStringLiteral("looping.js"), &checked,
                              QStringLiteral("had not returned, and the program was ended at the user's word"),
                              holder.processId(), QStringLiteral("has not returned for 5 s from the script ") + looping,
                              cancel),
                 failureReport(checked).constData());
        if (cancel) {
            // Let be: it runs on, its files untouched.
            QCOMPARE(holder.state(), QProcess::Running);
            QVERIFY(QFile::exists(looping));
            return;
        }
        QVERIFY(holder.waitForFinished(30000));
        QCOMPARE(holder.exitCode(), int(SIGKILL));
    }
#endif
};

// The start after the end, in a process of its own (skipped in the ordinary test run): the
// main window comes up, and the warning over it names the study set aside, if any.
class tst_ScriptCrashStartRun : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("VANTOREL_TEST_SET_ASIDE"))
            QSKIP("runs in a process of its own, started by tst_ScriptCrashStart");
    }

    void startsAfterTheEnd()
    {
        QString setAside = qEnvironmentVariable("VANTOREL_TEST_SET_ASIDE");
        if (setAside == QLatin1String("-"))
            setAside.clear();
        auto *app = VantorelApplication::instance();
        const QString holder = qEnvironmentVariable("VANTOREL_TEST_FROZEN_HOLDER");
        if (!holder.isEmpty()) {
            // The run that holds the profile does not answer: the user is told its id and ends it.
            QVERIFY(app->profileInUse());
            QString told;
            const bool cancel = qEnvironmentVariableIsSet("VANTOREL_TEST_CANCEL");
            vantorel::test::answerNextModal<QMessageBox>([&told, cancel](QMessageBox *box) {
                told = box->text() + QLatin1Char('\n') + box->informativeText();
                for (QAbstractButton *button : box->buttons())
                    if (box->buttonRole(button) == (cancel ? QMessageBox::RejectRole : QMessageBox::DestructiveRole))
                        button->click();
            });
            QCOMPARE(app->endFrozenHolder(), !cancel);
            QVERIFY2(told.contains(QStringLiteral("does not answer")) && told.contains(QStringLiteral("process ") + holder),
                     qPrintable(told));
            // Words that match its state: frozen only once marked so.
            const QString offered = qEnvironmentVariable("VANTOREL_TEST_OFFERED");
            if (!offered.isEmpty()) {
                QVERIFY2(told.contains(QDir::toNativeSeparators(offered)), qPrintable(told));
                QVERIFY2(!told.contains(QStringLiteral("frozen")), qPrintable(told));
                QVERIFY2(told.contains(QStringLiteral("is set aside")), qPrintable(told));
            }
            if (cancel) {
                // The start ends, and still says what holds the profile.
                QString refused;
                vantorel::test::answerNextModal<QMessageBox>([&refused](QMessageBox *box) {
                    refused = box->text() + QLatin1Char('\n') + box->informativeText();
                    box->button(QMessageBox::Ok)->click();
                });
                QCOMPARE(app->refuseSecondStart(), 0);
                QVERIFY2(refused.contains(QStringLiteral("does not answer")) && refused.contains(QStringLiteral("process ") + holder)
                             && refused.contains(QDir::toNativeSeparators(offered)) && refused.contains(QStringLiteral("not ended")),
                         qPrintable(refused));
                QVERIFY(app->profileInUse());
                return;
            }
        }
        QVERIFY(!app->profileInUse());
        app->initialise();
        VantorelMainWindow *window = app->createVantorelMainWindow();
        QTRY_VERIFY_WITH_TIMEOUT(window->isVisible(), 60000);

        const QDir indicators(dataDir(QStringLiteral("indicators")));
        const QStringList aside = indicators.entryList({QStringLiteral("*.unreadable-*")});
        KeptAsideWarning *warning = window->keptAsideWarning();
        // The files of the custom studies menu, read once the window is up.
        QMenu *customStudies = window->findChild<QMenu *>(QStringLiteral("menuCustomStudies"));
        if (!indicators.entryList({QStringLiteral("*.js")}).isEmpty())
            QTRY_VERIFY_WITH_TIMEOUT(!customStudies->actions().isEmpty(), 60000);
        QStringList studies;
        for (const QAction *action : customStudies->actions())
            studies << QFileInfo(action->property("filename").toString()).fileName();
        QVERIFY2(studies.contains(QStringLiteral("calm.js")) || !indicators.exists(QStringLiteral("calm.js")),
                 qPrintable(studies.join(QLatin1Char(','))));
        if (setAside.isEmpty()) {
            QVERIFY2(aside.isEmpty(), qPrintable(aside.join(QLatin1Char(','))));
            QTest::qWait(200);
            QVERIFY(!warning->box());
            QCOMPARE(studies.contains(QStringLiteral("looping.js")), indicators.exists(QStringLiteral("looping.js")));
        } else {
            // Kept beside itself, byte for byte, and not read again.
            QCOMPARE(aside.size(), 1);
            QVERIFY2(aside.first().startsWith(setAside + QStringLiteral(".unreadable-")), qPrintable(aside.first()));
            QVERIFY(!indicators.exists(setAside));
            QCOMPARE(bytesOf(indicators.filePath(aside.first())), studyBytes(setAside));
            QVERIFY(!studies.contains(setAside));
            // One warning names it and where it was kept.
            QTRY_VERIFY_WITH_TIMEOUT(warning->box() && warning->box()->isVisible(), 60000);
            QCOMPARE(warning->notices().size(), 1);
            const QString told = warning->box()->informativeText();
            QVERIFY2(told.contains(QDir::toNativeSeparators(indicators.filePath(setAside))) && told.contains(aside.first()),
                     qPrintable(told));
            QVERIFY2(told.contains(qEnvironmentVariable("VANTOREL_TEST_TOLD")), qPrintable(told));
            // A chart that uses it opens without it, with its other study, and keeps it.
            const QString desk = dataDir() + QStringLiteral("/workspaces/Desk");
            if (QDir(desk).exists()) {
                chartKeepsTheStudy(window, desk, setAside);
                if (QTest::currentTestFailed())
                    return;
            }
        }
        // This run's record names no script while none runs.
        const RunningScriptRecord::LeftOver running = RunningScriptRecord::read(VantorelApplication::runningScriptRecordPath());
        QVERIFY(running.found);
        QCOMPARE(running.script, QString());
        window->close();
        app->shutdown();
    }

private:
    static void chartKeepsTheStudy(VantorelMainWindow *window, const QString &desk, const QString &study);
};

// The names of a chart's studies, panes first.
static QStringList studyNames(const QTAChartChart *chart)
{
    QStringList names;
    for (const IndicatorPlot *study : chart->indicatorPanes() + chart->overlayIndicators())
        names << study->name();
    return names;
}

// The chart of the workspace Desk opens without the study set aside, with its other one; saved
// twice (the second save moves the first into the backup), its file keeps the study as it was,
// settings and drawings included, and once the study is back under its own name the chart has
// it again.
void tst_ScriptCrashStartRun::chartKeepsTheStudy(VantorelMainWindow *window, const QString &desk, const QString &study)
{
    QTRY_COMPARE_WITH_TIMEOUT(window->findChildren<QTAChartChart *>().size(), 1, 30000);
    QCOMPARE(studyNames(window->findChildren<QTAChartChart *>().first()), QStringList(QStringLiteral("RSI")));
    MainWindowWorkspaces *workspaces = window->workspaces();
    QCOMPARE(workspaces->model()->activeWorkspaceName(), QStringLiteral("Desk"));
    QVERIFY(workspaces->saveWorkspace(QString(), false));
    QVERIFY(workspaces->saveWorkspace(QString(), false));
    for (const QString &file : {desk + QStringLiteral("/001eurusd-m5.chart"), desk + QStringLiteral("/backup/001eurusd-m5.chart")}) {
        QVERIFY2(QFile::exists(file), qPrintable(file));
        QSettings saved(file, QSettings::IniFormat);
        saved.beginGroup(QStringLiteral("indicators"));
        QCOMPARE(saved.value(QStringLiteral("000/name")).toString(), study);
        QCOMPARE(saved.value(QStringLiteral("000/type")).toString(), QStringLiteral("js"));
        QCOMPARE(saved.value(QStringLiteral("000/levels")).toString(), QStringLiteral("30,70"));
        QCOMPARE(saved.value(QStringLiteral("000/pens/000/color")).toString(), QStringLiteral("#123456"));
        QCOMPARE(saved.value(QStringLiteral("000/pens/000/width")).toInt(), 3);
        QCOMPARE(saved.value(QStringLiteral("000/drawings/000/text")).toString(), QStringLiteral("kept note"));
        QCOMPARE(saved.value(QStringLiteral("001/name")).toString(), QStringLiteral("RSI"));
    }

    // Mended and put back; the workspace read again.
    writeBytes(dataDir(QStringLiteral("indicators")) + QLatin1Char('/') + study, kMendedStudy);
    workspaces->readWorkspace(workspaces->model()->activeWorkspaceIndex());
    QTRY_COMPARE_WITH_TIMEOUT(window->findChildren<QTAChartChart *>().size(), 1, 30000);
    const QTAChartChart *chart = window->findChildren<QTAChartChart *>().first();
    QCOMPARE(studyNames(chart), (QStringList{study, QStringLiteral("RSI")}));
    const IndicatorPlot *back = chart->indicatorPanes().first();
    QCOMPARE(back->levels(), QStringLiteral("30,70"));
    QVERIFY(!back->pens().isEmpty());
    QCOMPARE(back->pens().first().color(), QColor(0x12, 0x34, 0x56));
    QCOMPARE(back->pens().first().width(), 3);
    QStringList notes;
    for (QwtPlotItem *item : back->drawings())
        if (auto *label = dynamic_cast<QwtPlotTextLabel *>(item))
            notes << label->text().text();
    QCOMPARE(notes, QStringList(QStringLiteral("kept note")));
}

// A run that holds a study's name in its record until it is killed (skipped in the ordinary
// test run).
class tst_ScriptCrashHoldRun : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("VANTOREL_TEST_PROFILE_DIR"))
            QSKIP("runs in a process of its own, started by tst_ScriptCrashStart");
    }

    void holdUntilKilled()
    {
        auto *app = VantorelApplication::instance();
        app->initialise();
        // As a run with a crash handler: a kill then tells nothing by itself.
        if (qEnvironmentVariableIsSet("VANTOREL_TEST_ARMED"))
            app->runningScripts()->setCrashHandlerArmed(true);
        const RunningScriptRecord::Scope running(
            app->runningScripts(), RunningScriptRecord::nameOf(dataDir() + QStringLiteral("/indicators/looping.js")));
        std::fputs("HOLDING\n", stdout);
        std::fflush(stdout);
        while (std::fgetc(stdin) != EOF) {
        }
    }
};

VANTOREL_TEST_CLASS(tst_ScriptCrashStart)
VANTOREL_TEST_CLASS(tst_ScriptCrashStartRun)
VANTOREL_TEST_CLASS(tst_ScriptCrashHoldRun)
#include "tst_ScriptCrashStart.moc"

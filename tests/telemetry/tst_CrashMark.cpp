#include "common/SanitizerOptions.h"
#include "common/TestMain.h"

#include "platform/crashhandler/SignalSafe.h"
#include "telemetry/CrashExceptionHandler.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

// For the child process: where its marks are, which thread runs a script and which crashes.
const char *const kCrashOn = "VANTOREL_TEST_CRASH_ON";
const char *const kScriptOn = "VANTOREL_TEST_SCRIPT_ON";
const char *const kMarks = "VANTOREL_TEST_CRASH_MARKS";

// A fault of the calling thread, as the crash handler sees one (a SIGSEGV of that thread); a
// store through a null pointer would be caught by the sanitizer build before it faults.
[[noreturn]] void fault()
{
    std::raise(SIGSEGV);
    std::abort();
}

} // namespace

// The crash handler's filter, which Breakpad calls on the crashed thread before it writes the
// dump: it marks the byte of that thread (a record outside the process then tells a crash of the
// thread that runs a script from a kill, and from a crash of another thread) and lets the dump
// be written.
class TestCrashMark : public QObject
{
    Q_OBJECT

private slots:
    void filterSetsTheMarkAndLetsTheDumpBeWritten()
    {
        volatile char mark = 0;
        CrashExceptionHandler::Context context;
        context.marks.onThread = &mark;
        QVERIFY(crashFilterCallback(&context));
        QCOMPARE(int(mark), 1);
        // Again: the mark stays set.
        QVERIFY(crashFilterCallback(&context));
        QCOMPARE(int(mark), 1);
    }

    void withoutAMarkTheDumpIsStillWritten()
    {
        CrashExceptionHandler::Context context;
        QVERIFY(crashFilterCallback(&context));
        QVERIFY(crashFilterCallback(nullptr));
        std::atomic<std::uintptr_t> thread{crashhandler::signalsafe::currentThread()};
        context.marks.thread = &thread;
        QVERIFY(crashFilterCallback(&context));
    }

    void threadsAreNumbered()
    {
#ifdef Q_OS_LINUX
        const std::uintptr_t here = crashhandler::signalsafe::currentThread();
        QVERIFY(here != 0);
        QCOMPARE(crashhandler::signalsafe::currentThread(), here);
        std::uintptr_t there = 0;
        std::thread([&] { there = crashhandler::signalsafe::currentThread(); }).join();
        QVERIFY(there != 0 && there != here);
#else
        QSKIP("threads are numbered for the crash handler on Linux");
#endif
    }

    // The byte of the crashed thread only: the filter runs on it.
    void filterMarksByThread_data()
    {
        QTest::addColumn<QString>("marked");
        QTest::addColumn<bool>("onThread");
        QTest::newRow("this thread") << "this" << true;
        QTest::newRow("another thread") << "other" << false;
        QTest::newRow("no thread: no script runs") << "none" << false;
    }

    void filterMarksByThread()
    {
        QFETCH(QString, marked);
        QFETCH(bool, onThread);
        const std::uintptr_t here = crashhandler::signalsafe::currentThread();
        if (here == 0)
            QSKIP("threads are numbered for the crash handler on Linux");
        volatile char own = 0;
        volatile char other = 0;
        std::atomic<std::uintptr_t> thread{marked == QLatin1String("this") ? here
                                           : marked == QLatin1String("other") ? here + 1
                                                                              : 0};
        CrashExceptionHandler::Context context;
        context.marks = {&own, &other, &thread};
        QVERIFY(crashFilterCallback(&context));
        QCOMPARE(int(own), onThread ? 1 : 0);
        QCOMPARE(int(other), onThread ? 0 : 1);
    }

    // A whole crash in a child process with the crash handler installed: a crash of the thread
    // that runs the script marks the script's byte, a crash of any other thread the other byte.
    void crashesInAChildProcess_data()
    {
        QTest::addColumn<QString>("scriptOn");
        QTest::addColumn<QString>("crashOn");
        QTest::addColumn<bool>("onThread");
        QTest::newRow("script and crash on the main thread") << "main" << "main" << true;
        QTest::newRow("script on the main thread, crash on another") << "main" << "worker" << false;
        QTest::newRow("script and crash on another thread") << "worker" << "worker" << true;
        QTest::newRow("no script, crash on the main thread") << "none" << "main" << false;
    }

    void crashesInAChildProcess()
    {
#ifndef Q_OS_LINUX
        QSKIP("crashes are made with signals on Linux");
#else
        if (!CrashExceptionHandler::isSupported())
            QSKIP("no crash handler in this build");
        QFETCH(QString, scriptOn);
        QFETCH(QString, crashOn);
        QFETCH(bool, onThread);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString marks = dir.filePath(QStringLiteral("marks"));
        {
            QFile file(marks);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(QByteArray(16, '\0')), qint64(16));
        }
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kMarks), marks);
        env.insert(QString::fromLatin1(kScriptOn), scriptOn);
        env.insert(QString::fromLatin1(kCrashOn), crashOn);
        env.insert(QStringLiteral("TMPDIR"), dir.path());
        vantorel::test::leaveFaultsToTheProgram(&env);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("TestCrashMarkRun")});
        const bool finished = child.waitForFinished(300000);
        const QByteArray output = child.readAll();
        QVERIFY2(finished, output.constData());
        QVERIFY2(child.exitStatus() == QProcess::CrashExit && child.exitCode() == SIGSEGV, output.constData());
        QVERIFY2(output.contains("CRASHING"), output.constData());
        QFile file(marks);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QCOMPARE(bytes.size(), 16);
        QCOMPARE(int(bytes.at(0)), onThread ? 1 : 0);
        QCOMPARE(int(bytes.at(1)), onThread ? 0 : 1);
#endif
    }
};

// The child process of crashesInAChildProcess (skipped in the ordinary test run): installs the
// crash handler with marks in a mapped file, names the script's thread and crashes.
class TestCrashMarkRun : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty(kMarks))
            QSKIP("runs in a process of its own, started by TestCrashMark");
    }

    void crashOnTheNamedThread()
    {
        QFile file(qEnvironmentVariable(kMarks));
        QVERIFY(file.open(QIODevice::ReadWrite));
        uchar *map = file.map(0, 16);
        QVERIFY(map);
        QTemporaryDir dumps;
        QVERIFY(dumps.isValid());
        // The crash report it starts ends at once.
        CrashExceptionHandler handler(QStandardPaths::findExecutable(QStringLiteral("true")), dumps.path());
        QVERIFY(handler.isInstalled());
        std::atomic<std::uintptr_t> scriptThread{0};
        handler.setCrashMarks(
            {reinterpret_cast<volatile char *>(map), reinterpret_cast<volatile char *>(map + 1), &scriptThread});
        const QString scriptOn = qEnvironmentVariable(kScriptOn);
        const QString crashOn = qEnvironmentVariable(kCrashOn);
        if (scriptOn == QLatin1String("main"))
            scriptThread = crashhandler::signalsafe::currentThread();
        std::fputs("CRASHING\n", stdout);
        std::fflush(stdout);
        if (crashOn == QLatin1String("main"))
            fault();
        std::thread worker([&] {
            if (scriptOn == QLatin1String("worker"))
                scriptThread = crashhandler::signalsafe::currentThread();
            fault();
        });
        worker.join();
        QFAIL("no crash");
    }
};

VANTOREL_TEST_CLASS(TestCrashMark)
VANTOREL_TEST_CLASS(TestCrashMarkRun)
#include "tst_CrashMark.moc"

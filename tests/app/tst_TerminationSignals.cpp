#include "common/TestMain.h"

#include "ProgramRun.h"

#include "shell/ProfileLock.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTest>

#ifdef Q_OS_UNIX
#include <csignal>
#endif

namespace {

// The latest time a chart file of a workspace folder was written.
QDateTime lastChange(const QString &folder)
{
    QDateTime last;
    for (const QFileInfo &file : QDir(folder).entryInfoList({QStringLiteral("*.chart")}, QDir::Files))
        last = qMax(last, file.lastModified());
    return last;
}

#ifdef Q_OS_UNIX
// Starts its program with one signal ignored, as nohup or a shell's background job does.
class IgnoringProcess : public QProcess
{
public:
    int ignored = 0;

protected:
    void setupChildProcess() override
    {
        // The program keeps a signal ignored that it was started with ignored (under nohup, or
        // as a background job): start it as a desktop would, with only `ignored` ignored.
        for (const int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM}) {
            struct sigaction action = {};
            action.sa_handler = signal == ignored ? SIG_IGN : SIG_DFL;
            sigemptyset(&action.sa_mask);
            ::sigaction(signal, &action, nullptr);
        }
    }
};
#endif

} // namespace

// The program itself, in a process of its own on a fresh profile: a request to end that comes
// as a signal (a desktop logout or shut-down, Ctrl+C, a closed terminal) quits it the way
// File > Exit does, so that what a quit saves is saved and the profile is let go.
class tst_TerminationSignals : public QObject
{
    Q_OBJECT

private slots:
    void quitsAsExitDoes_data()
    {
#ifdef Q_OS_UNIX
        QTest::addColumn<int>("signalNumber");
        QTest::addColumn<bool>("started");
        // A signal the program was started with ignored, sent first: it stays ignored.
        QTest::addColumn<int>("ignored");
        QTest::newRow("SIGTERM during start-up") << int(SIGTERM) << false << 0;
        QTest::newRow("SIGTERM") << int(SIGTERM) << true << 0;
        QTest::newRow("SIGINT") << int(SIGINT) << true << 0;
        QTest::newRow("SIGHUP") << int(SIGHUP) << true << 0;
        QTest::newRow("SIGTERM, SIGHUP ignored") << int(SIGTERM) << true << int(SIGHUP);
        QTest::newRow("SIGTERM, SIGINT ignored") << int(SIGTERM) << true << int(SIGINT);
        QTest::newRow("SIGINT, SIGTERM ignored") << int(SIGINT) << true << int(SIGTERM);
#endif
    }

    void quitsAsExitDoes()
    {
#if defined(Q_OS_UNIX) && defined(VANTOREL_PROGRAM)
        QFETCH(int, signalNumber);
        QFETCH(bool, started);
        QFETCH(int, ignored);
        ProgramRun::Home home;
        QVERIFY(home.dir.isValid());
        QVERIFY(home.makeRuntime());
        const QString lock = home.profile() + QLatin1Char('/') + ProfileLock::fileName();
        const QString config = home.profile() + QStringLiteral("/config.ini");

        IgnoringProcess run;
        run.ignored = ignored;
        ProgramRun::start(&run, home.environment(), QStringLiteral(VANTOREL_PROGRAM), QStringList());
        QVERIFY2(run.waitForStarted(30000), qPrintable(run.errorString()));
        // The lock is taken while the application object is built, before any window.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(lock) || run.state() == QProcess::NotRunning, 60000);
        const QString workspace = home.workspace();
        QDateTime opened;
        if (started) {
            // The first window has opened its workspace (three charts on a new profile).
            QTRY_VERIFY_WITH_TIMEOUT(QDir(workspace).entryList({QStringLiteral("*.chart")}).size() == 3
                                         || run.state() == QProcess::NotRunning,
                                     60000);
            opened = lastChange(workspace);
        }
        QCOMPARE(run.state(), QProcess::Running);
        QCOMPARE(QFileInfo(config).size(), qint64(0));
        if (ignored != 0) {
            QCOMPARE(::kill(pid_t(run.processId()), ignored), 0);
            QVERIFY(!run.waitForFinished(3000));
            QCOMPARE(QFileInfo(config).size(), qint64(0));
        }

        QCOMPARE(::kill(pid_t(run.processId()), signalNumber), 0);
        if (!run.waitForFinished(60000)) {
            run.kill();
            run.waitForFinished(10000);
            QFAIL("the program did not end");
        }
        const QByteArray output = run.readAll();
        QVERIFY2(run.exitStatus() == QProcess::NormalExit, output.constData());
        QVERIFY2(run.exitCode() == 0, output.constData());

        // The application's settings and the last window's, as a quit writes them.
        const QSettings written(config, QSettings::IniFormat);
        QVERIFY2(written.contains(QStringLiteral("telemetry/clientId")), output.constData());
        QVERIFY(written.contains(QStringLiteral("save/autoSave")));
        QVERIFY(!written.value(QStringLiteral("window/geometry")).toByteArray().isEmpty());
        QVERIFY(written.contains(QStringLiteral("widgets/statusBar")));
        if (started) {
            QCOMPARE(written.value(QStringLiteral("workspace/last")).toString(), QStringLiteral("Default"));
            // The window saved its workspace as it closed.
            QVERIFY(lastChange(workspace) > opened);
        }
        // The profile is free for the next start.
        QVERIFY(!QFile::exists(lock));
#else
        QSKIP("signals to end a process are a feature of POSIX systems");
#endif
    }
};

VANTOREL_TEST_CLASS(tst_TerminationSignals)
#include "tst_TerminationSignals.moc"

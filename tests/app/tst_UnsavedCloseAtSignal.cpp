#include "common/FileBytes.h"
#include "common/TestMain.h"

#include "ProgramRun.h"

#include "workspace/UnsavedCloseRecord.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

namespace {

// Every file under a folder with its bytes, by its path inside it.
QMap<QString, QByteArray> tree(const QString &folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(folder).relativeFilePath(path), bytesOf(path));
    }
    return files;
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

#ifdef Q_OS_UNIX
// While it lives, SIGXFSZ is ignored, and so in the programs started meanwhile: a write past a
// file size limit then fails as on a full disk instead of ending the program.
class IgnoredFileSizeSignal
{
public:
    IgnoredFileSizeSignal() { m_old = std::signal(SIGXFSZ, SIG_IGN); }
    ~IgnoredFileSizeSignal() { std::signal(SIGXFSZ, m_old); }

private:
    void (*m_old)(int) = nullptr;
};
#endif

} // namespace

// The program in a process of its own, ended by a signal (a logout, a shut-down) while its
// workspace cannot be saved: nobody can answer a question, so what the workspace shows is kept in
// a recovery folder of the profile, and the next start says where it is. When that fails too
// (the disk is full), the workspace's files stay as they were, and the next start says that the
// last run's changes were not saved.
class tst_UnsavedCloseAtSignal : public QObject
{
    Q_OBJECT

private:
#ifdef Q_OS_UNIX
    // Starts the program on the home and waits until its first window has saved the three charts
    // of a new profile's workspace.
    bool startAndOpen(QProcess *run, const ProgramRun::Home &home, const QString &output)
    {
        ProgramRun::start(run, home.environment(), QStringLiteral(VANTOREL_PROGRAM), QStringList(), output);
        if (!run->waitForStarted(30000))
            return false;
        return QTest::qWaitFor(
            [&] {
                // The save over: its note and staging folder gone.
                return QDir(home.workspace()).entryList({QStringLiteral("*.chart")}).size() == 3
                           && QFileInfo(home.workspace() + QStringLiteral("/screenshot.png")).isFile()
                           && !QFileInfo::exists(home.workspace() + QStringLiteral("/.saving"))
                           && !QFileInfo::exists(home.workspace() + QStringLiteral("/.tmp"))
                       || run->state() == QProcess::NotRunning;
            },
            120000)
               && run->state() == QProcess::Running;
    }

    bool end(QProcess *run, int signalNumber)
    {
        if (::kill(pid_t(run->processId()), signalNumber) != 0)
            return false;
        if (!run->waitForFinished(120000)) {
            run->kill();
            run->waitForFinished(10000);
            return false;
        }
        return run->exitStatus() == QProcess::NormalExit && run->exitCode() == 0;
    }

    // Starts the program again and waits until it has said `words`; then ends it.
    QByteArray nextStartSays(const ProgramRun::Home &home, const QByteArray &words, const QString &output)
    {
        QProcess run;
        ProgramRun::start(&run, home.environment(), QStringLiteral(VANTOREL_PROGRAM), QStringList(), output);
        if (!run.waitForStarted(30000))
            return "not started";
        QTest::qWaitFor([&] { return ProgramRun::outputOf(&run).contains(words) || run.state() == QProcess::NotRunning; },
                        120000);
        const QByteArray said = ProgramRun::outputOf(&run);
        end(&run, SIGTERM);
        return said;
    }
#endif

private slots:
    void keptForRecoveryAndOfferedAtTheNextStart_data()
    {
#ifdef Q_OS_UNIX
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGHUP") << int(SIGHUP);
#endif
    }
    void keptForRecoveryAndOfferedAtTheNextStart()
    {
#if defined(Q_OS_UNIX) && defined(VANTOREL_PROGRAM)
        QFETCH(int, signalNumber);
        ProgramRun::Home home;
        QVERIFY(home.dir.isValid());
        QVERIFY(home.makeRuntime());
        QProcess run;
        QVERIFY2(startAndOpen(&run, home, home.dir.filePath(QStringLiteral("run1.txt"))),
                 ProgramRun::outputOf(&run).constData());
        const QStringList charts = QDir(home.workspace()).entryList({QStringLiteral("*.chart")}, QDir::Files, QDir::Name);

        // The workspace's folder goes (moved away) and a file takes its name: the save fails.
        const QString away = home.dir.filePath(QStringLiteral("Default-away"));
        QVERIFY(QDir().rename(home.workspace(), away));
        writeBytes(home.workspace(), "not a folder");
        const QMap<QString, QByteArray> before = tree(away);
        QVERIFY2(end(&run, signalNumber), ProgramRun::outputOf(&run).constData());
        const QByteArray output = ProgramRun::outputOf(&run);

        const QString recovery = home.profile() + QStringLiteral("/recovery");
        const QStringList kept = QDir(recovery).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QCOMPARE(kept.size(), 1);
        QVERIFY2(kept.first().startsWith(QStringLiteral("Default-")), qPrintable(kept.first()));
        const QString folder = recovery + QLatin1Char('/') + kept.first();
        QCOMPARE(entries(folder), QStringList(charts) << QStringLiteral("backup") << QStringLiteral("screenshot.png"));
        // Nothing else was touched: the file at the workspace's name, the folder moved away.
        QCOMPARE(bytesOf(home.workspace()), QByteArray("not a folder"));
        QCOMPARE(tree(away), before);
        QVERIFY2(output.contains("kept for recovery"), output.constData());

        // The user puts the folder back; the next start says where the documents were kept.
        QVERIFY(QFile::remove(home.workspace()));
        QVERIFY(QDir().rename(away, home.workspace()));
        const QByteArray said =
            nextStartSays(home, "could not be saved. What it showed was kept in", home.dir.filePath(QStringLiteral("run2.txt")));
        QVERIFY2(said.contains(QStringLiteral("What it showed was kept in %1.").arg(folder).toUtf8()), said.constData());
        // Told once: that start began a record of its own, which its quit left empty.
        const UnsavedCloseRecord record(home.profile() + QStringLiteral("/unsaved-close"));
        QCOMPARE(record.read().size(), 0);
        QCOMPARE(QFileInfo(record.path()).size(), qint64(UnsavedCloseRecord::size));
#else
        QSKIP("signals to end a process are a feature of POSIX systems");
#endif
    }

    void lostWhenTheRecoveryFailsTooAndToldAtTheNextStart()
    {
#if defined(Q_OS_UNIX) && defined(VANTOREL_PROGRAM)
        ProgramRun::Home home;
        QVERIFY(home.dir.isValid());
        QVERIFY(home.makeRuntime());
        QProcess run;
        {
            // Ignored in the program too, as it inherits the disposition.
            IgnoredFileSizeSignal ignored;
            QVERIFY2(startAndOpen(&run, home, home.dir.filePath(QStringLiteral("run1.txt"))),
                     ProgramRun::outputOf(&run).constData());
        }
        const QMap<QString, QByteArray> before = tree(home.workspace());
        // The disk fills: no file of the program may grow past 8 KiB from now on, less than the
        // screenshot every save writes.
        const rlim_t room = 8192;
        QVERIFY2(QFileInfo(home.workspace() + QStringLiteral("/screenshot.png")).size() > qint64(room),
                 "the screenshot is small enough to be saved");
        rlimit limit = {};
        QCOMPARE(::prlimit(pid_t(run.processId()), RLIMIT_FSIZE, nullptr, &limit), 0);
        limit.rlim_cur = room;
        QCOMPARE(::prlimit(pid_t(run.processId()), RLIMIT_FSIZE, &limit, nullptr), 0);
        QVERIFY2(end(&run, SIGTERM), ProgramRun::outputOf(&run).constData());
        const QByteArray output = ProgramRun::outputOf(&run);
        QVERIFY2(output.contains("not saved and not kept"), output.constData());

        // The workspace's files are as they were, nothing beside them; no recovery folder.
        QCOMPARE(tree(home.workspace()), before);
        QVERIFY(!QFileInfo::exists(home.workspace() + QStringLiteral("/.tmp")));
        QCOMPARE(entries(home.profile() + QStringLiteral("/recovery")), QStringList());

        const QByteArray said = nextStartSays(home, "the changes of the last run were not saved",
                                              home.dir.filePath(QStringLiteral("run2.txt")));
        QVERIFY2(said.contains("The last run was ended while the workspace \"Default\" could not be saved, and its "
                               "changes could not be kept elsewhere: the changes of the last run were not saved."),
                 said.constData());
#else
        QSKIP("signals to end a process are a feature of POSIX systems");
#endif
    }
};

VANTOREL_TEST_CLASS(tst_UnsavedCloseAtSignal)
#include "tst_UnsavedCloseAtSignal.moc"

#include "common/TestMain.h"

#include "ProgramRun.h"

#include "workspace/WorkspaceArchive.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#ifdef Q_OS_UNIX
#include <csignal>
#endif

namespace {

// An archive at the bound of entries, each synced to the disk as it is unpacked: an import of
// some seconds.
void makeLargeArchive(const QString &path)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("large"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(query.exec(QStringLiteral("PRAGMA application_id = %1").arg(WorkspaceArchive::applicationId)));
        QVERIFY(query.exec(QStringLiteral("PRAGMA user_version = 1")));
        QVERIFY(query.exec(QStringLiteral("CREATE TABLE files (filename TEXT PRIMARY KEY, content BLOB)")));
        QVERIFY(query.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                          "INSERT INTO files SELECT printf('%04dchart-H1.chart', i), "
                                          "'[chart]' || char(10) || hex(randomblob(65536)) FROM n")
                               .arg(WorkspaceArchiveLimits().entries)));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("large"));
}

QStringList everything(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The staging folder of an import under way that holds a file already, empty when none does.
QString stagingWithAFile(const QString &root)
{
    for (const QString &name : QDir(root).entryList({QStringLiteral(".import-*")}, QDir::Dirs | QDir::Hidden)) {
        if (!QDir(root + QLatin1Char('/') + name).entryList({QStringLiteral("*.chart")}, QDir::Files).isEmpty())
            return name;
    }
    return QString();
}

} // namespace

// The program itself, opened with a large workspace archive, ended by a signal (a logout, a
// shut-down) while it unpacks it: it ends as it does for the signal, and no workspace in part is
// left, neither listed nor hidden. Killed outright instead, it leaves a hidden folder that no
// list shows, and the next start takes it away.
class tst_WorkspaceImportAtSignal : public QObject
{
    Q_OBJECT

private:
#if defined(Q_OS_UNIX) && defined(VANTOREL_PROGRAM)
    // Starts the program on the archive and waits until the import has written a file.
    bool startImport(QProcess *run, const ProgramRun::Home &home, const QString &archive, const QString &output,
                     QString *staging)
    {
        const QString root = QFileInfo(home.workspace()).path();
        ProgramRun::start(run, home.environment(), QStringLiteral(VANTOREL_PROGRAM), {archive}, output);
        if (!run->waitForStarted(30000))
            return false;
        QTest::qWaitFor(
            [&] {
                *staging = stagingWithAFile(root);
                return !staging->isEmpty() || run->state() == QProcess::NotRunning;
            },
            180000);
        return !staging->isEmpty() && run->state() == QProcess::Running;
    }
#endif

private slots:
    void endsAndLeavesNoWorkspaceInPart()
    {
#if defined(Q_OS_UNIX) && defined(VANTOREL_PROGRAM)
        ProgramRun::Home home;
        QVERIFY(home.dir.isValid());
        QVERIFY(home.makeRuntime());
        const QString archive = home.dir.filePath(QStringLiteral("Large.workspace"));
        makeLargeArchive(archive);
        const QString root = QFileInfo(home.workspace()).path();
        QProcess run;
        QString staging;
        QVERIFY2(startImport(&run, home, archive, home.dir.filePath(QStringLiteral("run.txt")), &staging),
                 ProgramRun::outputOf(&run).constData());
        QCOMPARE(everything(root), (QStringList{staging, QStringLiteral("Default")}));

        QCOMPARE(::kill(pid_t(run.processId()), SIGTERM), 0);
        if (!run.waitForFinished(120000)) {
            run.kill();
            run.waitForFinished(10000);
            QFAIL("the program did not end");
        }
        const QByteArray output = ProgramRun::outputOf(&run);
        QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0, output.constData());
        // The workspace it had open is there; of the import nothing.
        QCOMPARE(everything(root), QStringList{QStringLiteral("Default")});
        QVERIFY(!QDir(home.workspace()).entryList({QStringLiteral("*.chart")}).isEmpty());
#else
        QSKIP("signals to end a process are a feature of POSIX systems");
#endif
    }

    void killedImportIsNoWorkspaceAndGoesAtTheNextStart()
    {
#if defined(Q_OS_UNIX) && defined(VANTOREL_PROGRAM)
        ProgramRun::Home home;
        QVERIFY(home.dir.isValid());
        QVERIFY(home.makeRuntime());
        const QString archive = home.dir.filePath(QStringLiteral("Large.workspace"));
        makeLargeArchive(archive);
        const QString root = QFileInfo(home.workspace()).path();
        {
            QProcess run;
            QString staging;
            QVERIFY2(startImport(&run, home, archive, home.dir.filePath(QStringLiteral("run1.txt")), &staging),
                     ProgramRun::outputOf(&run).constData());
            QCOMPARE(::kill(pid_t(run.processId()), SIGKILL), 0);
            QVERIFY(run.waitForFinished(60000));
            // Hidden: no list shows it as a workspace.
            QCOMPARE(QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{QStringLiteral("Default")});
            QVERIFY(QFileInfo(root + QLatin1Char('/') + staging).isDir());
        }
        // The next start (on no archive) takes it away.
        QProcess run;
        ProgramRun::start(&run, home.environment(), QStringLiteral(VANTOREL_PROGRAM), QStringList(),
                          home.dir.filePath(QStringLiteral("run2.txt")));
        QVERIFY(run.waitForStarted(30000));
        QTRY_VERIFY_WITH_TIMEOUT(everything(root) == QStringList{QStringLiteral("Default")}
                                     || run.state() == QProcess::NotRunning,
                                 120000);
        QCOMPARE(run.state(), QProcess::Running);
        // And says that the import did not come in.
        QTRY_VERIFY_WITH_TIMEOUT(ProgramRun::outputOf(&run).contains("An import of a workspace was cut short")
                                     || run.state() == QProcess::NotRunning,
                                 120000);
        QVERIFY2(run.state() == QProcess::Running, ProgramRun::outputOf(&run).constData());
        QCOMPARE(::kill(pid_t(run.processId()), SIGTERM), 0);
        QVERIFY2(run.waitForFinished(120000), ProgramRun::outputOf(&run).constData());
        QCOMPARE(everything(root), QStringList{QStringLiteral("Default")});
#else
        QSKIP("signals to end a process are a feature of POSIX systems");
#endif
    }
};

VANTOREL_TEST_CLASS(tst_WorkspaceImportAtSignal)
#include "tst_WorkspaceImportAtSignal.moc"

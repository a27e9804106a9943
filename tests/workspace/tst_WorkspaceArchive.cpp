#include "common/FileBytes.h"
#include "common/FileSizeLimit.h"
#include "common/TestMain.h"

#include "workspace/WorkspaceArchive.h"
#include "workspace/WorkspaceFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QVariant>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

namespace {

// Returns void because QVERIFY leaves a function with a plain return. A failure here is recorded
// for the running test but ends only this helper, so the caller goes on to its next line.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // No flush or close is needed: the QFile goes out of scope right after, and its destructor
    // writes out the buffer and closes the file.
    file.write(bytes);
}

// Lists folders and hidden entries as well, so that a stray temporary file or an unwanted
// subfolder makes an exact comparison fail instead of passing unseen.
QStringList files(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

// An archive made by hand, as another program or an attacker would make one.
void makeArchive(const QString &path, int version, int applicationId, const QList<QPair<QString, QByteArray>> &rows)
{
    {
        // The inner block ends the life of db and query before removeDatabase runs. Qt warns of a
        // connection still in use when either outlives it, and the name "forge" has to be free
        // again for the next archive.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "forge");
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(query.exec(QString("PRAGMA application_id = %1").arg(applicationId)));
        QVERIFY(query.exec(QString("PRAGMA user_version = %1").arg(version)));
        QVERIFY(query.exec("CREATE TABLE files (filename TEXT PRIMARY KEY, content BLOB)"));
        for (const auto &row : rows) {
            // Name and content are bound, not pasted into the statement, so names with line ends,
            // backslashes or quotes reach the table exactly as the test gives them.
            QVERIFY(query.prepare("INSERT INTO files VALUES (?, ?)"));
            query.addBindValue(row.first);
            query.addBindValue(row.second);
            QVERIFY(query.exec());
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("forge");
}

// An archive of our header made by statements of its own: views, odd tables, many rows.
void makeArchiveBySql(const QString &path, const QStringList &statements)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "forge");
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery query(db);
        // The header matches what the import expects of a workspace, so a refusal of such an
        // archive comes from its tables or rows and not from its header.
        QVERIFY(query.exec(QString("PRAGMA application_id = %1").arg(WorkspaceArchive::applicationId)));
        QVERIFY(query.exec("PRAGMA user_version = 1"));
        QVERIFY(db.transaction());
        for (const QString &statement : statements)
            QVERIFY2(query.exec(statement), qPrintable(statement + ": " + query.lastError().text()));
        QVERIFY(db.commit());
        db.close();
    }
    QSqlDatabase::removeDatabase("forge");
}

// `count` rows of the plain table, each of `size` bytes.
QStringList plainRows(int count, int size)
{
    // The same table that makeArchive creates, so only the number and size of the rows set these
    // archives apart.
    QStringList statements{"CREATE TABLE files (filename TEXT PRIMARY KEY, content BLOB)"};
    // The recursive part counts from 1 while i is below the count: for 3 it gives 1, 2 and 3,
    // named 00001.chart to 00003.chart. A count of 0 would still give one row, since the first is
    // selected without a condition. The two arg calls fill %1 and %2 and leave printf's %05d
    // alone; a third call could take that for a marker of its own.
    statements << QString("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                          "INSERT INTO files SELECT printf('%05d.chart', i), zeroblob(%2) FROM n")
                      .arg(count)
                      .arg(size);
    return statements;
}

} // namespace

// QtTest runs the private slots, and a slot whose name ends in _data supplies the rows for the
// slot of the same name without it. Tests that use the disk make a QTemporaryDir of their own, so
// none depends on files another one left.
class tst_WorkspaceArchive : public QObject
{
    Q_OBJECT

private slots:
    // Of six files, three arrive: the two charts and the screenshot. The watchlist, the ticket and
    // the chart inside the backup subfolder are expected to stay behind.
    void roundTripKeepsChartsAndScreenshot()
    {
        QTemporaryDir dir;
        const QString source = dir.path() + "/Desk";
        QDir().mkpath(source + "/backup");
        writeFile(source + "/001eurusd-H1.chart", "[chart]\nsymbol=EUR/USD\n");
        writeFile(source + "/002.watchlist", "[watchlist]\n");
        writeFile(source + "/003gbpusd-m5.chart", "[chart]\nsymbol=GBP/USD\n");
        writeFile(source + "/004.ticket", "[ticket]\n");
        // The explicit length takes the bytes as they are, so this stands for binary content next
        // to the text files.
        writeFile(source + "/screenshot.png", QByteArray("\x89PNG", 4));
        writeFile(source + "/backup/009old-H1.chart", "[chart]\n");
        const QString archive = dir.path() + "/Desk.workspace";
        QCOMPARE(exportWorkspaceArchive(source, archive), int(WorkspaceArchiveDone));

        const QString target = dir.path() + "/Imported";
        QDir().mkpath(target);
        QCOMPARE(importWorkspaceArchive(archive, target), int(WorkspaceArchiveDone));
        QCOMPARE(files(target), (QStringList{"001eurusd-H1.chart", "003gbpusd-m5.chart", "screenshot.png"}));
        QCOMPARE(bytesOf(target + "/003gbpusd-m5.chart"), QByteArray("[chart]\nsymbol=GBP/USD\n"));
        // Qt keeps database connections in a list shared by the whole program. An empty list shows
        // that neither the export nor the import left one registered, which could hold the archive
        // open or clash with a later connection of that name.
        QVERIFY(QSqlDatabase::connectionNames().isEmpty());
    }

    // A name that starts with a byte-order mark's character lands as it is, beside the one
    // without it.
    void namesStartingWithAByteOrderMarkLandAsTheyAre()
    {
        QTemporaryDir dir;
        const QString source = dir.path() + "/Desk";
        QDir().mkpath(source);
        // The two names differ only in this first character, which is invisible in most displays.
        // Each file gets its own symbol, so one landing under the name of the other shows in the
        // bytes.
        const QString marked = QString(QChar(0xfeff)) + "001eurusd-H1.chart";
        writeFile(source + "/" + marked, "[chart]\nsymbol=EUR/USD\n");
        writeFile(source + "/001eurusd-H1.chart", "[chart]\nsymbol=GBP/USD\n");
        const QString archive = dir.path() + "/Desk.workspace";
        QCOMPARE(exportWorkspaceArchive(source, archive), int(WorkspaceArchiveDone));
        const QString target = dir.path() + "/Imported";
        QDir().mkpath(target);
        const WorkspaceArchiveOutcome outcome = unpackWorkspaceArchive(archive, target, WorkspaceArchiveLimits());
        QCOMPARE(outcome.result, int(WorkspaceArchiveDone));
        // Neither name may count as a second entry of the other, which would put it among the
        // dropped ones.
        QVERIFY(outcome.dropped.isEmpty());
        QCOMPARE(files(target), files(source));
        QCOMPARE(bytesOf(target + "/" + marked), QByteArray("[chart]\nsymbol=EUR/USD\n"));
        QCOMPARE(bytesOf(target + "/001eurusd-H1.chart"), QByteArray("[chart]\nsymbol=GBP/USD\n"));
    }

    // Exports twice to the same path with a chart removed in between. An export that added to the
    // existing database would carry the removed chart along.
    void exportWritesAFreshArchive()
    {
        QTemporaryDir dir;
        const QString source = dir.path() + "/Desk";
        QDir().mkpath(source);
        writeFile(source + "/001eurusd-H1.chart", "one");
        writeFile(source + "/002eurusd-m5.chart", "two");
        const QString archive = dir.path() + "/Desk.workspace";
        QCOMPARE(exportWorkspaceArchive(source, archive), 0);
        QVERIFY(QFile::remove(source + "/002eurusd-m5.chart"));
        QCOMPARE(exportWorkspaceArchive(source, archive), 0);
        const QString target = dir.path() + "/Imported";
        QDir().mkpath(target);
        QCOMPARE(importWorkspaceArchive(archive, target), 0);
        // The chart closed since the first export does not come back.
        QCOMPARE(files(target), QStringList{"001eurusd-H1.chart"});
        // The name with .new added is one a half-finished replacement might leave beside the
        // archive.
        QVERIFY(!QFile::exists(archive + ".new"));
    }

    // The archive is written under a name of the program's own making and put in place whole:
    // files beside the chosen one that the save dialog does not show are never touched, the old
    // archive is replaced (never removed first), and nothing of the export is left beside it.
    void exportTouchesNoOtherFile()
    {
        QTemporaryDir dir;
        const QString source = dir.path() + "/Desk";
        QDir().mkpath(source);
        writeFile(source + "/001eurusd-H1.chart", "one");
        const QString archive = dir.path() + "/Default.workspace";
        // Names a program might pick for its temporary or backup copy. Each file gets its own name
        // as content, so overwriting, swapping or removing one shows in the comparison further
        // down.
        const QStringList mine{"Default.workspace.new", "Default.workspace.tmp", ".Default.workspace",
                               "Default.workspace~"};
        for (const QString &name : mine)
            writeFile(dir.path() + "/" + name, "the user's " + name.toUtf8());
        QCOMPARE(exportWorkspaceArchive(source, archive), int(WorkspaceArchiveDone));
        const QByteArray first = bytesOf(archive);
        // The text SQLite starts its database files with, so the file at the chosen path is a
        // database and not a placeholder or an empty file.
        QVERIFY(first.startsWith("SQLite format 3"));
        writeFile(source + "/002eurusd-m5.chart", "two");
        QCOMPARE(exportWorkspaceArchive(source, archive), int(WorkspaceArchiveDone));
        // The second export holds one more chart, so equal bytes would mean that the old archive
        // was never replaced.
        QVERIFY(bytesOf(archive) != first);
        for (const QString &name : mine)
            QCOMPARE(bytesOf(dir.path() + "/" + name), "the user's " + name.toUtf8());
        QStringList expected = QStringList{"Desk", "Default.workspace"} + mine;
        // Both lists go through the same sort, because QDir's order by name need not agree with
        // QStringList's, for example over capitals and leading dots.
        expected.sort();
        QStringList listed = files(dir.path());
        listed.sort();
        QCOMPARE(listed, expected);
        const QString target = dir.path() + "/Imported";
        QDir().mkpath(target);
        QCOMPARE(importWorkspaceArchive(archive, target), int(WorkspaceArchiveDone));
        QCOMPARE(files(target), (QStringList{"001eurusd-H1.chart", "002eurusd-m5.chart"}));
        // The import target now lies in the same folder, so it belongs to the listing that the
        // failed export below is compared with.
        expected.append(QStringLiteral("Imported"));
        expected.sort();
#ifdef Q_OS_UNIX
        // A failed export (the disk is full: no file can grow) leaves the old archive and every
        // other file as they were.
        const QByteArray second = bytesOf(archive);
        // A third, larger chart gives the next export something new to write, so it cannot succeed
        // by leaving the archive as it is.
        writeFile(source + "/003eurusd-m15.chart", QByteArray(64 * 1024, 'x'));
        int result = WorkspaceArchiveDone;
        {
            // A soft limit of 0 makes a write that would extend a file fail. By default such a
            // write also raises SIGXFSZ, which ends the process, so the signal is ignored for that
            // time and the write returns an error instead. Only the soft limit is lowered, as a
            // process without privileges may raise it again up to the hard one.
            rlimit limit{};
            QVERIFY(getrlimit(RLIMIT_FSIZE, &limit) == 0);
            const auto handler = std::signal(SIGXFSZ, SIG_IGN);
            rlimit full = limit;
            full.rlim_cur = 0;
            QVERIFY(setrlimit(RLIMIT_FSIZE, &full) == 0);
            result = exportWorkspaceArchive(source, archive);
            // The limit and the signal handler are put back before the result is checked: a
            // failing check returns at once, and later tests would then run without being able to
            // write.
            setrlimit(RLIMIT_FSIZE, &limit);
            std::signal(SIGXFSZ, handler);
        }
        QVERIFY(result != WorkspaceArchiveDone);
        QCOMPARE(bytesOf(archive), second);
        listed = files(dir.path());
        listed.sort();
        QVERIFY2(listed == expected, qPrintable(listed.join(' ')));
#endif
    }

    void exportFailureIsReportedAndKeepsTheOldArchive()
    {
        QTemporaryDir dir;
        const QString source = dir.path() + "/Desk";
        QDir().mkpath(source);
        writeFile(source + "/001eurusd-H1.chart", "one");
        // The parent folders do not exist, and the export is expected to report that and not to
        // create them.
        QCOMPARE(exportWorkspaceArchive(source, dir.path() + "/no/such/folder/x.workspace"),
                 int(WorkspaceArchiveCannotCreate));
        const QString archive = dir.path() + "/Desk.workspace";
        QCOMPARE(exportWorkspaceArchive(source, archive), 0);
        const QByteArray before = bytesOf(archive);
        // The fresh database cannot be made beside the archive: the old archive stays whole.
        writeFile(source + "/002eurusd-m5.chart", "two");
        // The old permissions are kept so that they can be restored; without the right to write,
        // the temporary folder could not be cleaned up.
        const QFileDevice::Permissions open = QFile::permissions(dir.path());
        // Reading and entering stay allowed, so the old archive can still be opened and compared,
        // but no new entry can be made in the folder.
        QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        // Some users, root above all, are not held back by permission bits. The probe finds out by
        // trying, and the check is left out where the folder stays writable.
        const bool writable = QFile(dir.path() + "/probe").open(QIODevice::WriteOnly);
        if (!writable) {
            QVERIFY(exportWorkspaceArchive(source, archive) != WorkspaceArchiveDone);
            QCOMPARE(bytesOf(archive), before);
        }
        QVERIFY(QFile::setPermissions(dir.path(), open));
        // The probe exists only where the folder stayed writable; elsewhere this removes nothing
        // and its result does not matter.
        QFile::remove(dir.path() + "/probe");
        QCOMPARE(files(dir.path()), (QStringList{"Desk", "Desk.workspace"}));
        // A chart that cannot be read fails the export as a whole.
        QDir().mkpath(source + "/003x-H1.chart");
        // Written while the file is still readable, then stripped of its permissions. The open
        // below tells whether that has an effect for this user; if not, the rest of the test is
        // skipped, as the export would have nothing to fail on.
        writeFile(source + "/004x-H1.chart", "x");
        QFile::setPermissions(source + "/004x-H1.chart", QFileDevice::Permissions());
        QFile unreadable(source + "/004x-H1.chart");
        if (unreadable.open(QIODevice::ReadOnly))
            QSKIP("files stay readable for this user");
        QCOMPARE(exportWorkspaceArchive(source, archive), int(WorkspaceArchiveWriteFailed));
        // The bytes from before both failed attempts: one unreadable chart must not lead to an
        // archive that lacks it without a word.
        QCOMPARE(bytesOf(archive), before);
    }

    void importRefusesUnsafeEntries_data()
    {
        // The names cover different dangers. A path or drive can lead out of the target folder,
        // and a backslash separates folders on Windows though it is an ordinary character
        // elsewhere. Windows also reserves device names whatever their case or extension, and
        // drops a trailing dot, so "x.chart." would land there as "x.chart". The watchlist and the
        // script are plain names of a kind that is not imported.
        QTest::addColumn<QString>("name");
        QTest::newRow("parent path") << "../x.chart";
        QTest::newRow("absolute") << "/tmp/x.chart";
        QTest::newRow("drive") << "C:/x.chart";
        QTest::newRow("backslash") << "..\\x.chart";
        QTest::newRow("hidden") << ".x.chart";
        QTest::newRow("reserved") << "con.chart";
        QTest::newRow("reserved with number") << "LPT1.chart";
        QTest::newRow("other kind") << "001.watchlist";
        QTest::newRow("script") << "evil.js";
        QTest::newRow("trailing dot") << "x.chart.";
    }
    void importRefusesUnsafeEntries()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString archive = dir.path() + "/forged.workspace";
        // The bad entry comes first, so the good one arriving shows that a refused name is passed
        // over and does not end the import.
        makeArchive(archive, 1, WorkspaceArchive::applicationId, {{name, "bad"}, {"001eurusd-H1.chart", "good"}});
        // The target lies one level deeper than needed: "../x.chart" would land in inner, whose
        // listing is compared below.
        const QString target = dir.path() + "/inner/Imported";
        QDir().mkpath(target);
        QCOMPARE(importWorkspaceArchive(archive, target), 0);
        QCOMPARE(files(target), QStringList{"001eurusd-H1.chart"});
        QCOMPARE(files(dir.path() + "/inner"), QStringList{"Imported"});
        // A file of that name in /tmp may belong to someone else, so its mere presence is no
        // failure; only the content of the forged entry is.
        QVERIFY(!QFile::exists("/tmp/x.chart") || bytesOf("/tmp/x.chart") != "bad");
    }

    // The disk fills while the entries are written: the import says so, with the reason, and
    // leaves no entry in part. Entries this small sit in Qt's buffer until it is flushed.
    void importOnAFullDiskFailsAndSaysWhy()
    {
        QTemporaryDir dir;
        const QString archive = dir.path() + "/full.workspace";
        // 23 bytes of text, 3000 of filler and a line end make 3024 bytes. That is over the limit
        // of 1000 set below, yet small enough to be buffered whole, so the error appears at the
        // flush and not at the write.
        const QByteArray chart = "[chart]\nsymbol=EUR/USD\n" + QByteArray(3000, 'x') + "\n";
        makeArchive(archive, 1, WorkspaceArchive::applicationId,
                    {{"001eurusd-H1.chart", chart}, {"002gbpusd-m5.chart", chart}});
        const QString target = dir.path() + "/Imported";
        QVERIFY(QDir().mkpath(target));
        int result = WorkspaceArchiveDone;
        QString reason;
        {
            // The archive is made before the limit starts. The block ends it again, so the second
            // import below has its room.
            vantorel::test::FileSizeLimit limit(1000);
            QVERIFY(limit.isActive());
            result = importWorkspaceArchive(archive, target, &reason);
        }
        QCOMPARE(result, int(WorkspaceArchiveUnpackFailed));
        QVERIFY2(reason.contains(QStringLiteral("001eurusd-H1.chart")), qPrintable(reason));
        // Neither the first entry, cut off at the limit, nor the second may be in the folder.
        QCOMPARE(files(target), QStringList());
        // With room, the same archive comes in whole.
        QCOMPARE(importWorkspaceArchive(archive, target), int(WorkspaceArchiveDone));
        QCOMPARE(bytesOf(target + "/002gbpusd-m5.chart"), chart);
    }

    // An entry over the bound stops the import with words; none of its entries lands.
    void importRefusesOversizedEntries()
    {
        QTemporaryDir dir;
        const QString archive = dir.path() + "/big.workspace";
        // One byte over the bound is the smallest size that must be refused. Both sizes round to
        // 64.0 MB, which is why the reason below names the same figure twice.
        makeArchive(archive, 1, WorkspaceArchive::applicationId,
                    {{"001big-H1.chart", QByteArray(int(WorkspaceArchive::maximumEntrySize) + 1, 'x')},
                     {"002small-H1.chart", "small"}});
        const QString target = dir.path() + "/Imported";
        QDir().mkpath(target);
        QString reason;
        QCOMPARE(importWorkspaceArchive(archive, target, &reason), int(WorkspaceArchiveBeyondBounds));
        QCOMPARE(reason, QStringLiteral("its entry \"001big-H1.chart\" holds 64.0 MB, more than the 64.0 MB an entry "
                                        "may hold"));
        // The small entry is within the bounds but does not land either: breaking a bound ends the
        // whole import, unlike an unfit name, which costs only its own entry.
        QCOMPARE(files(target), QStringList());
    }

    // Archives made to cost far more than they weigh: each stops at a bound, before a file is
    // written, and the reason names the bound.
    void importStopsAtABound_data()
    {
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<int>("entrySize");
        QTest::addColumn<qint64>("totalSize");
        QTest::addColumn<int>("readMilliseconds");
        QTest::addColumn<QString>("words");
        // A row starts from the usual limits and changes at most one of them, so the words it
        // expects can be traced to a single bound.
        const WorkspaceArchiveLimits usual;
        const int entry = int(usual.entrySize);
        const qint64 total = usual.totalSize;
        const int time = usual.readMilliseconds;
        // The view would yield 2000 rows of 1,000,000 bytes, about 2 GB, from a file that stores
        // only its definition.
        QTest::newRow("view")
            << QStringList{"CREATE VIEW files AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                           "WHERE i < 2000) SELECT i || '.chart' AS filename, zeroblob(1000000) AS content FROM n"}
            << entry << total << time << "its table of files is a view, which is not read";
        // The recursion has no condition to stop it, so counting or reading the rows would not
        // come to an end. The view has to be refused by its kind, before a row is asked for.
        QTest::newRow("view without end")
            << QStringList{"CREATE VIEW files AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) "
                           "SELECT i || '.chart' AS filename, zeroblob(1000) AS content FROM n"}
            << entry << total << time << "its table of files is a view, which is not read";
        // SQLite compares table names without regard to case, so this view answers to a query for
        // files, and a check for the exact spelling would miss it.
        QTest::newRow("view in capitals")
            << QStringList{"CREATE VIEW FILES AS SELECT 'a.chart' AS filename, zeroblob(10) AS content"} << entry
            << total << time << "its table of files is a view, which is not read";
        // The rows of a virtual table come from the code of its module and not from a plain stored
        // table.
        QTest::newRow("virtual table") << QStringList{"CREATE VIRTUAL TABLE files USING fts4(filename, content)",
                                                      "INSERT INTO files VALUES ('a.chart', 'x')"}
                                       << entry << total << time
                                       << "its table of files is a virtual table, which is not read";
        // The table itself is an ordinary one with two small rows. The trigger would fire only on
        // an update, yet its presence alone is reason enough to refuse.
        QTest::newRow("trigger") << (plainRows(2, 10)
                                     << "CREATE TRIGGER grow AFTER UPDATE ON files BEGIN SELECT 1; END")
                                 << entry << total << time << "its table of files has triggers, which are not run";
        // A VIRTUAL column is worked out at reading time, so the file stores nothing of the
        // 100,000,000 bytes its one row would yield.
        QTest::newRow("computed column")
            << QStringList{"CREATE TABLE files (filename TEXT, content BLOB GENERATED ALWAYS AS (zeroblob(100000000)) "
                           "VIRTUAL)",
                           "INSERT INTO files (filename) VALUES ('a.chart')"}
            << entry << total << time << "its table of files has computed columns, which are not read";
        // 30,000 entries of 4 bytes are only 120,000 bytes together, so the number of entries is
        // the bound that stops it.
        QTest::newRow("30,000 entries") << plainRows(30000, 4) << entry << total << time
                                        << "it holds more than 1000 entries, the most an archive may hold";
        // Entries of 2 MB meet an entry bound lowered to 1 MB, and the first of the three is the
        // one named.
        QTest::newRow("an entry over the size bound")
            << plainRows(3, 2 * 1024 * 1024) << 1024 * 1024 << total << time
            << "its entry \"00001.chart\" holds 2.0 MB, more than the 1.0 MB an entry may hold";
        // Each entry is 300 KB and passes alone. Three make 900 KB, and the fourth brings the sum
        // to 1200 KB, over the 1024 KB allowed.
        QTest::newRow("a total over the bound")
            << plainRows(5, 300 * 1024) << entry << qint64(1024 * 1024) << time
            << "its entries hold more than 1.0 MB together, the most an import may write";
        // A default value added with the column stands for every older row, stored once.
        QTest::newRow("a high ratio")
            << (QStringList{"CREATE TABLE files (filename TEXT PRIMARY KEY)",
                            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500) "
                            "INSERT INTO files SELECT printf('%05d.chart', i) FROM n",
                            "ALTER TABLE files ADD COLUMN content BLOB DEFAULT x'" + QString(200000, 'a') + "'"})
            << entry << total << time << "its entries hold 47.7 MB together, more than 4 times the archive's own";
        // 900 entries of 4 bytes stay within the other bounds, and a limit of 0 milliseconds is
        // used up at once, so the test needs no slow archive.
        QTest::newRow("reading time") << plainRows(900, 4) << entry << total << 0
                                      << "reading it took longer than 0 seconds, the longest an import may read";
    }
    void importStopsAtABound()
    {
        QFETCH(QStringList, statements);
        QFETCH(int, entrySize);
        QFETCH(qint64, totalSize);
        QFETCH(int, readMilliseconds);
        QFETCH(QString, words);
        QTemporaryDir dir;
        const QString archive = dir.path() + "/bomb.workspace";
        makeArchiveBySql(archive, statements);
        // Kept for two uses: to show that reading did not alter the archive, and as the input of
        // the import from memory.
        const QByteArray before = bytesOf(archive);
        const QString target = dir.path() + "/Imported";
        QDir().mkpath(target);
        WorkspaceArchiveLimits limits;
        limits.entrySize = entrySize;
        limits.totalSize = totalSize;
        limits.readMilliseconds = readMilliseconds;
        const WorkspaceArchiveOutcome outcome = unpackWorkspaceArchive(archive, target, limits);
        QCOMPARE(outcome.result, int(WorkspaceArchiveBeyondBounds));
        // Only the start is compared, so a reason may go on after the expected words. For the high
        // ratio row, 200,000 hex digits are 100,000 bytes, which 500 rows share: 50,000,000 bytes,
        // or 47.7 MB when divided by 1024 twice.
        QVERIFY2(outcome.reason.startsWith(words), qPrintable(outcome.reason));
        QCOMPARE(files(target), QStringList());
        // SQLite can leave a journal or similar file beside a database, and this listing would
        // show it.
        QCOMPARE(files(dir.path()), (QStringList{"Imported", "bomb.workspace"}));
        QCOMPARE(bytesOf(archive), before);
        // The short message stays the same whichever bound was hit; the details are in the
        // outcome's reason.
        QCOMPARE(workspaceArchiveErrorString(outcome.result, "bomb.workspace", target),
                 QStringLiteral("Unable to import bomb.workspace"));
        // The same from memory.
        const WorkspaceArchiveOutcome again = unpackWorkspaceArchiveBytes(before, target, limits);
        QCOMPARE(again.result, outcome.result);
        QVERIFY2(again.reason.startsWith(words), qPrintable(again.reason));
        QCOMPARE(files(target), QStringList());
    }

    // Within the bounds, archives of one, two and three documents come in whole.
    void importWithinTheBoundsIsWhole_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("one") << 1;
        QTest::newRow("two") << 2;
        QTest::newRow("three") << 3;
    }
    void importWithinTheBoundsIsWhole()
    {
        QFETCH(int, count);
        QTemporaryDir dir;
        const QString source = dir.path() + "/Desk";
        QDir().mkpath(source);
        QStringList names;
        for (int i = 1; i <= count; ++i) {
            names << QString("00%1chart-H1.chart").arg(i);
            // Size and filler letter both depend on i: 100,000 times 'b' for the first, 200,000
            // times 'c' for the second. Contents that were swapped or cut short therefore differ
            // from the source.
            writeFile(source + "/" + names.last(), "[chart]\nsymbol=EUR/USD\n" + QByteArray(i * 100000, char('a' + i)));
        }
        const QString archive = dir.path() + "/Desk.workspace";
        QCOMPARE(exportWorkspaceArchive(source, archive), int(WorkspaceArchiveDone));
        const QString target = dir.path() + "/Imported";
        QDir().mkpath(target);
        int progressCalls = 0;
        // Starts at -1 so that a callback that never ran can be told from one whose last call
        // reported 0.
        int lastDone = -1;
        WorkspaceArchiveControl control;
        // A failing QCOMPARE in here returns from the lambda only; the import goes on, but the
        // failure still counts for the test.
        control.progress = [&](int done, int total) {
            ++progressCalls;
            QCOMPARE(total, count);
            lastDone = done;
        };
        const WorkspaceArchiveOutcome outcome = unpackWorkspaceArchive(archive, target, WorkspaceArchiveLimits(), &control);
        QCOMPARE(outcome.result, int(WorkspaceArchiveDone));
        QVERIFY(outcome.dropped.isEmpty());
        QCOMPARE(files(target), names);
        for (const QString &name : names)
            QCOMPARE(bytesOf(target + "/" + name), bytesOf(source + "/" + name));
        // One call more than there are entries: two charts give three calls, the last one with
        // done at 2.
        QCOMPARE(progressCalls, count + 1);
        QCOMPARE(lastDone, count);
    }

    // Each entry left out is named with why; a message lists ten and counts the rest.
    void droppedEntriesAreNamed_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("why");
        QTest::newRow("parent path") << "../x.chart" << "\"../x.chart\" (a path, not a plain name)";
        QTest::newRow("absolute") << "/tmp/x.chart" << "\"/tmp/x.chart\" (a path, not a plain name)";
        // Without a slash this is still a path on Windows, where it means x.chart in the current
        // folder of drive C.
        QTest::newRow("drive") << "C:x.chart" << "\"C:x.chart\" (a path, not a plain name)";
        QTest::newRow("hidden") << ".x.chart" << "\".x.chart\" (a hidden name)";
        QTest::newRow("reserved") << "com1.chart" << "\"com1.chart\" (a name Windows reserves)";
        QTest::newRow("other kind") << "notes.txt" << "\"notes.txt\" (neither a chart nor the screenshot)";
        // The line end is shown as a question mark, so a name cannot break the one line it gets in
        // a message.
        QTest::newRow("control") << "a\nb.chart" << "\"a?b.chart\" (a character no file name may hold)";
        // Differs from the good entry only in case. The table's key accepts both, but on a file
        // system that ignores case the second would overwrite the first.
        QTest::newRow("twice") << "001EURUSD-H1.chart" << "\"001EURUSD-H1.chart\" (a second entry of that name)";
        QTest::newRow("no name") << "" << "\"\" (no name)";
    }
    void droppedEntriesAreNamed()
    {
        QFETCH(QString, name);
        QFETCH(QString, why);
        QTemporaryDir dir;
        const QString archive = dir.path() + "/forged.workspace";
        // The good entry is inserted first, which matters for the row with the repeated name: the
        // earlier entry keeps the name and the later one is dropped.
        makeArchive(archive, 1, WorkspaceArchive::applicationId, {{"001eurusd-H1.chart", "good"}, {name, "bad"}});
        const QString target = dir.path() + "/Imported";
        QDir().mkpath(target);
        const WorkspaceArchiveOutcome outcome = unpackWorkspaceArchive(archive, target);
        QCOMPARE(outcome.result, int(WorkspaceArchiveDone));
        QCOMPARE(outcome.dropped, QStringList{why});
        QCOMPARE(outcome.written, QStringList{"001eurusd-H1.chart"});
        QCOMPARE(files(target), QStringList{"001eurusd-H1.chart"});
        // Comparing the content as well shows that the dropped entry did not write over the good
        // one under the same name.
        QCOMPARE(bytesOf(target + "/001eurusd-H1.chart"), QByteArray("good"));
    }

    void droppedText_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("one") << 1 << "a1";
        QTest::newRow("two") << 2 << "a1\na2";
        QTest::newRow("three") << 3 << "a1\na2\na3";
        QTest::newRow("two over") << 4 << "a1\na2\nand 2 more";
    }
    void droppedText()
    {
        QFETCH(int, count);
        QFETCH(QString, text);
        QStringList dropped;
        for (int i = 1; i <= count; ++i)
            dropped << QString("a%1").arg(i);
        // The row of four uses a limit of 2, so two names are listed and the remaining 4 - 2 = 2
        // are counted. The other rows stay below their limit of 10 and get no closing line.
        QCOMPARE(workspaceArchiveDroppedText(dropped, count == 4 ? 2 : 10), text);
    }

    void importRefusesOtherArchives_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("applicationId");
        QTest::addColumn<int>("result");
        // A wrong version, older or newer, and a wrong application id give different results, so
        // the user can be told which of the two it is.
        QTest::newRow("user_version 2") << 2 << WorkspaceArchive::applicationId << int(WorkspaceArchiveIncompatible);
        QTest::newRow("user_version 0") << 0 << WorkspaceArchive::applicationId << int(WorkspaceArchiveIncompatible);
        QTest::newRow("another program") << 1 << 42 << int(WorkspaceArchiveNotAWorkspace);
    }
    void importRefusesOtherArchives()
    {
        QFETCH(int, version);
        QFETCH(int, applicationId);
        QFETCH(int, result);
        QTemporaryDir dir;
        const QString archive = dir.path() + "/other.workspace";
        // Table and entry would be acceptable, so the refusal rests on the header values alone.
        makeArchive(archive, version, applicationId, {{"001eurusd-H1.chart", "x"}});
        const QString target = dir.path() + "/Imported";
        QDir().mkpath(target);
        QCOMPARE(importWorkspaceArchive(archive, target), result);
        QVERIFY(files(target).isEmpty());
    }

    void importOfNoDatabase()
    {
        QTemporaryDir dir;
        QCOMPARE(importWorkspaceArchive(dir.path() + "/absent.workspace", dir.path()), int(WorkspaceArchiveCannotOpen));
        // SQLite by default creates a database file that is missing when it opens one. An import
        // must not leave such an empty file behind.
        QVERIFY(!QFile::exists(dir.path() + "/absent.workspace"));
        writeFile(dir.path() + "/text.workspace", "not a database at all, just some text of some length");
        // The file exists and can be opened, so the answer differs from the one for an absent
        // file. The bytes are then compared to show that the attempt changed nothing.
        QCOMPARE(importWorkspaceArchive(dir.path() + "/text.workspace", dir.path()), int(WorkspaceArchiveIncompatible));
        QCOMPARE(bytesOf(dir.path() + "/text.workspace"),
                 QByteArray("not a database at all, just some text of some length"));
    }

    void errorStrings()
    {
        // Code 1 puts the first of the two names into the message and code 2 the second, so the
        // order in which a caller passes them matters. Code 3 and unknown codes use neither.
        QCOMPARE(workspaceArchiveErrorString(1, "a.workspace", "folder"), QStringLiteral("Unable to open a.workspace"));
        QCOMPARE(workspaceArchiveErrorString(2, "folder", "a.workspace"), QStringLiteral("Unable to open a.workspace"));
        QCOMPARE(workspaceArchiveErrorString(3, "a", "b"), QStringLiteral("Unable to import, incompatible version"));
        QCOMPARE(workspaceArchiveErrorString(99, "a", "b"), QStringLiteral("Unknown error"));
    }

    void scriptStudiesAreListedAndCanBeRemoved()
    {
        QTemporaryDir dir;
        {
            // QSettings writes its changes at the latest when it is destroyed. The block makes
            // sure that the file is on disk before the folder is searched.
            QSettings chart(dir.path() + "/001eurusd-H1.chart", QSettings::IniFormat);
            chart.setValue("indicators/000/name", "RSI");
            chart.setValue("indicators/000/type", "talib");
            chart.setValue("indicators/001/name", "Grab.js");
            chart.setValue("indicators/001/type", "js");
            chart.setValue("overlays/000/name", "Bands.js");
            chart.setValue("overlays/000/type", "js");
        }
        // The indicators come before the overlays, so the list is not in order of name. The study
        // of type talib is not a script and is missing from it.
        QCOMPARE(WorkspaceArchive::scriptStudies(dir.path()), (QStringList{"Grab.js", "Bands.js"}));
        QVERIFY(WorkspaceArchive::removeScriptStudies(dir.path()));
        QVERIFY(WorkspaceArchive::scriptStudies(dir.path()).isEmpty());
        // Opened anew after the removal: the study that is not a script must still be under its
        // old key, although its neighbour 001 is gone.
        QSettings chart(dir.path() + "/001eurusd-H1.chart", QSettings::IniFormat);
        QCOMPARE(chart.value("indicators/000/name").toString(), QStringLiteral("RSI"));
    }

    // A chart whose only studies are script studies is still a chart once they are taken out:
    // its file is not taken for an empty one, and opens as the same chart (no symbol or
    // interval of its own, as before).
    void chartOfScriptStudiesOnlyStaysAChart_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("one") << QStringList{"indicators/000"};
        QTest::newRow("two") << QStringList{"indicators/000", "overlays/000"};
        QTest::newRow("three") << QStringList{"indicators/000", "indicators/001", "overlays/000"};
    }
    void chartOfScriptStudiesOnlyStaysAChart()
    {
        QFETCH(QStringList, keys);
        QTemporaryDir dir;
        const QString path = dir.path() + "/001eurusd-H1.chart";
        {
            QSettings chart(path, QSettings::IniFormat);
            // The names carry the index, so each key has a script of its own and the count below
            // can match the number of keys.
            for (int i = 0; i < keys.size(); ++i) {
                chart.setValue(keys.at(i) + "/name", QStringLiteral("Script%1.js").arg(i));
                chart.setValue(keys.at(i) + "/type", "js");
            }
        }
        QCOMPARE(WorkspaceArchive::scriptStudies(dir.path()).size(), keys.size());
        QVERIFY(WorkspaceArchive::removeScriptStudies(dir.path()));
        QVERIFY(WorkspaceArchive::scriptStudies(dir.path()).isEmpty());
        // An empty string is the answer for a file that can be read. The second call could move a
        // file aside, so afterwards the test checks that the chart is still in its place.
        QCOMPARE(WorkspaceFolder::unreadable(path), QString());
        QCOMPARE(WorkspaceFolder::keepAsideIfUnreadable(path), QString());
        QVERIFY(QFileInfo::exists(path));
        QSettings chart(path, QSettings::IniFormat);
        // The emptied groups for indicators and overlays are gone, and what is left sits in the
        // chart group. Some key must remain there, because QSettings lists a group only when it
        // has one.
        QCOMPARE(chart.childGroups(), QStringList{"chart"});
        QCOMPARE(chart.value("chart/symbol").toString(), QString());
        QCOMPARE(chart.value("chart/interval").toString(), QString());
    }

    // An imported chart file that Qt cannot read whole names no script study and is left as it
    // came: its read sets it aside. (Read here, a value that cannot be built would throw.)
    void scriptStudiesSkipUnreadableCharts_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The doubled backslashes put the escapes into the file as text, for QSettings to decode
        // when it reads the value. In the rows below, the single backslash in a key such as
        // 000\name is how QSettings writes the slash of indicators/000/name in an INI file.
        const QByteArray hugeList = "@Variant(\\0\\0\\0\\t\\x7f\\xff\\xff\\xff)";
        // Both rows also hold a well-formed script study, Other.js, which a reader that accepted
        // part of a file would report. The second row states a length of 16 for its binary tail,
        // as the zero bytes in it would otherwise end the text early.
        QTest::newRow("a list of 2^31 elements")
            << QByteArray("[indicators]\n000\\name=Other.js\n000\\type=js\n000\\levels=" + hugeList + "\n");
        QTest::newRow("binary after the studies")
            << QByteArray("[indicators]\n000\\name=Other.js\n000\\type=js\n")
                   + QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    }
    void scriptStudiesSkipUnreadableCharts()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        {
            // A readable chart stands beside the unreadable one, so the test can tell skipping one
            // file from giving up on the folder.
            QSettings chart(dir.path() + "/002gbpusd-m5.chart", QSettings::IniFormat);
            chart.setValue("indicators/000/name", "Grab.js");
            chart.setValue("indicators/000/type", "js");
        }
        // This name sorts before the readable chart, so in order of name the search meets the
        // unreadable file first and has to go on past it.
        writeFile(dir.path() + "/001eurusd-H1.chart", bytes);
        QCOMPARE(WorkspaceArchive::scriptStudies(dir.path()), QStringList{"Grab.js"});
        // Succeeds even though one file was passed over: an unreadable chart does not count as a
        // failed removal.
        QVERIFY(WorkspaceArchive::removeScriptStudies(dir.path()));
        QVERIFY(WorkspaceArchive::scriptStudies(dir.path()).isEmpty());
        QCOMPARE(bytesOf(dir.path() + "/001eurusd-H1.chart"), bytes);
    }
};

// The .moc file has to be included below because the class with Q_OBJECT is declared in a source
// file and not in a header; without it, the meta-object code would be missing when linking.
VANTOREL_TEST_CLASS(tst_WorkspaceArchive)
#include "tst_WorkspaceArchive.moc"

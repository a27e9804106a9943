#include "common/CrashTable.h"
#include "common/FileBytes.h"
#include "common/FileTree.h"
#include "common/TestMain.h"

#include "shell/FileWriter.h"
#include "shell/IniEdit.h"
#include "workspace/RecoveryFolder.h"
#include "workspace/UnsavedCloseRecord.h"
#include "workspace/WorkspaceArchive.h"
#include "workspace/WorkspaceFolder.h"
#include "workspace/WorkspaceImport.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

using namespace vantorel::test;

namespace {

// A pane file that says which save wrote it.
WorkspaceFolder::Pane pane(WorkspaceFolder::Kind kind, const QByteArray &text)
{
    return {kind, [kind, text](const QString &folder, const QString &ordinal, QString *error) {
                const QString path = folder + QLatin1Char('/') + ordinal + QStringLiteral("desk.")
                                     + WorkspaceFolder::suffix(kind);
                const FileWriteResult written = FileWriter::write(path, "[pane]\nwritten=" + text + "\n");
                *error = written.reason;
                return written.ok;
            }};
}

const WorkspaceFolder::Kind kKinds[] = {WorkspaceFolder::Chart, WorkspaceFolder::WatchList, WorkspaceFolder::Chart,
                                        WorkspaceFolder::NewsFeed};

QVector<WorkspaceFolder::Pane> panes(int count, const QByteArray &save)
{
    QVector<WorkspaceFolder::Pane> result;
    for (int i = 0; i < count; ++i)
        result.append(pane(kKinds[i % 4], save + '-' + QByteArray::number(i + 1)));
    return result;
}

QImage screenshot(QRgb colour)
{
    QImage image(120, 90, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

void save(const QString &folder, int count, const QByteArray &name, QRgb colour)
{
    QString error;
    if (!WorkspaceFolder::save(folder, screenshot(colour), panes(count, name), &error))
        qFatal("the save %s failed: %s", name.constData(), qPrintable(error));
}

// The files of a folder; hidden ones too, which a start must have put right.
FoundState filesOf(const QString &folder)
{
    FoundState found;
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
        found.insert(name, bytesOf(folder + QLatin1Char('/') + name));
    return found;
}

// A workspace of `before` panes (and a save before it in "backup"), saved with `count` panes.
CrashRow workspaceRow(int before, int count)
{
    CrashRow row;
    row.prepare = [before](const QString &folder) {
        save(folder, 2, "earliest", qRgb(10, 10, 10));
        save(folder, before, "before", qRgb(200, 0, 0));
    };
    row.save = [count](const QString &folder) { save(folder, count, "after", qRgb(0, 0, 200)); };
    row.open = [](const QString &folder, QString *told) {
        const bool cutShort = QFileInfo::exists(folder + QLatin1Char('/') + WorkspaceFolder::journalName());
        const WorkspaceFolder::CutShortSave outcome = WorkspaceFolder::completeCutShortSave(folder, told);
        FoundState found = filesOf(folder);
        // Told exactly when a save was cut short between its moves, and then always finished: its
        // new files were whole before the first move.
        if (cutShort != !told->isEmpty() || (cutShort && outcome != WorkspaceFolder::CutShortSave::Finished))
            found.insert(QStringLiteral("!told"), told->toUtf8());
        return found;
    };
    // The next close saves again: it works, and keeps what the start found as the save before.
    row.nextClose = [](const QString &folder) {
        const FoundState found = filesOf(folder);
        save(folder, 3, "next", qRgb(0, 200, 0));
        QCOMPARE(filesOf(folder + QStringLiteral("/backup")), found);
        QCOMPARE(filesOf(folder).size(), 4);
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/.tmp")));
    };
    return row;
}

// A close that nobody could answer keeps a workspace of three panes in a recovery folder.
CrashRow recoveryRow()
{
    CrashRow row;
    row.prepare = [](const QString &profile) {
        QVERIFY(UnsavedCloseRecord(profile + QStringLiteral("/unsaved-close")).prepare());
    };
    row.save = [](const QString &profile) {
        RecoveryFolder::keep(profile + QStringLiteral("/recovery"), QStringLiteral("Desk"), QStringLiteral("the disk is full"),
                             [](const QString &folder, QString *error) {
                                 return WorkspaceFolder::save(folder, screenshot(qRgb(0, 0, 200)), panes(3, "kept"), error);
                             },
                             profile + QStringLiteral("/unsaved-close"));
    };
    row.open = [](const QString &profile, QString *told) {
        // As the start does: the record read, then the folders checked, then the record made anew.
        const UnsavedCloseRecord record(profile + QStringLiteral("/unsaved-close"));
        const QVector<UnsavedCloseRecord::Entry> entries = record.read();
        const QString root = profile + QStringLiteral("/recovery");
        *told = RecoveryFolder::checkAtStart(root, entries).join(QLatin1Char('\n'));
        record.prepare();
        FoundState found;
        QStringList offered;
        for (const UnsavedCloseRecord::Entry &entry : entries) {
            if (entry.folder.isEmpty() || !RecoveryFolder::isWhole(entry.folder))
                continue;
            offered.append(QFileInfo(entry.folder).absoluteFilePath());
            const FoundState files = filesOf(entry.folder);
            for (auto it = files.cbegin(); it != files.cend(); ++it)
                found.insert(QStringLiteral("offered/") + it.key(), it.value());
        }
        // A folder of the recovery is offered whole, or told of once; none that a kill cut short
        // is left silently.
        for (const QFileInfo &folder : QDir(root).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const bool notWhole = QFileInfo::exists(folder.absoluteFilePath() + QStringLiteral("/.not-whole"));
            if (QFileInfo::exists(folder.absoluteFilePath() + QLatin1Char('/') + RecoveryFolder::noteName())
                || (offered.contains(folder.absoluteFilePath()) && notWhole)
                || (!offered.contains(folder.absoluteFilePath()) && !notWhole && !entries.isEmpty()))
                found.insert(QStringLiteral("!untold ") + folder.fileName(), QByteArray());
            if (FileWriter::removeScratchFiles(folder.absoluteFilePath()) != 0)
                found.insert(QStringLiteral("!scratch ") + folder.fileName(), QByteArray());
        }
        return found;
    };
    row.sameAtSecondStart = false;
    return row;
}

// The close writes config.ini through IniEdit: the user's lines and the keys it does not change stay.
const QByteArray kConfig = "; my own notes\n[window]\ngeometry=old\n\n[workspace]\nlast=Desk\n# keep this\n";

CrashRow configRow()
{
    CrashRow row;
    row.prepare = [](const QString &profile) { writeBytes(profile + QStringLiteral("/config.ini"), kConfig); };
    row.save = [](const QString &profile) {
        IniEdit file(profile + QStringLiteral("/config.ini"));
        file.settings()->setValue(QStringLiteral("window/geometry"), QStringLiteral("new"));
        file.settings()->setValue(QStringLiteral("widgets/statusBar"), true);
        const FileWriteResult written = file.commit();
        if (!written)
            qFatal("config.ini not written: %s", qPrintable(written.reason));
    };
    row.open = [](const QString &profile, QString *told) {
        told->clear();
        FileWriter::removeScratchFiles(profile);
        return filesOf(profile);
    };
    return row;
}

const QByteArray kPlainChart = "[chart]\nsymbol=EUR/USD\n";
const QByteArray kScriptedChart = "[chart]\nsymbol=EUR/USD\n\n[indicators]\n000\\name=Stealer.js\n000\\type=js\n";

void exportOrEnd(const QString &source, const QString &archive)
{
    QString reason;
    if (exportWorkspaceArchive(source, archive, &reason) != WorkspaceArchiveDone)
        qFatal("%s not exported: %s", qPrintable(archive), qPrintable(reason));
}

// An archive of three charts, the last with a script study, imported as Manage Workspaces imports
// it when the user declines the script: unpacked hidden, the study taken out there, then put in
// place beside a workspace that was there.
CrashRow importRow()
{
    CrashRow row;
    row.prepare = [](const QString &folder) {
        const QString source = folder + QStringLiteral("/source");
        QDir().mkpath(source);
        QDir().mkpath(folder + QStringLiteral("/workspaces/Desk"));
        writeBytes(folder + QStringLiteral("/workspaces/Desk/001usdjpy-H1.chart"), "[chart]\nsymbol=USD/JPY\n");
        for (int i = 1; i <= 3; ++i)
            writeBytes(source + QStringLiteral("/00%1eurusd-H1.chart").arg(i), i == 3 ? kScriptedChart : kPlainChart);
        exportOrEnd(source, folder + QStringLiteral("/in.workspace"));
        QDir(source).removeRecursively();
    };
    row.save = [](const QString &folder) {
        WorkspaceImport import(folder + QStringLiteral("/in.workspace"), folder + QStringLiteral("/workspaces"));
        QSignalSpy finished(&import, &WorkspaceImport::finished);
        if (!import.start() || !finished.wait(60000) || import.outcome().result != WorkspaceArchiveDone)
            qFatal("not imported: %s", qPrintable(import.outcome().reason));
        QString reason;
        if (!WorkspaceArchive::removeScriptStudies(import.unpackedFolder(), &reason)
            || !import.place(folder + QStringLiteral("/workspaces/Imported"), &reason))
            qFatal("not put in place: %s", qPrintable(reason));
    };
    row.open = [](const QString &folder, QString *told) {
        const QString root = folder + QStringLiteral("/workspaces");
        // A start that finds an import cut short says so (the program's words aside).
        *told = WorkspaceImport::removeLeftovers(root) > 0 ? QStringLiteral("cut short") : QString();
        FoundState found = fileTree(root);
        // No workspace the start lists attaches the script the user declined.
        for (const QString &name : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (!WorkspaceArchive::scriptStudies(root + QLatin1Char('/') + name).isEmpty())
                found.insert(QStringLiteral("!script in ") + name, QByteArray());
        }
        return found;
    };
    return row;
}

// An export over the archive of an earlier one.
CrashRow exportRow()
{
    CrashRow row;
    row.prepare = [](const QString &folder) {
        QDir().mkpath(folder + QStringLiteral("/earlier"));
        QDir().mkpath(folder + QStringLiteral("/source"));
        writeBytes(folder + QStringLiteral("/earlier/001usdjpy-H1.chart"), "[chart]\nsymbol=USD/JPY\n");
        exportOrEnd(folder + QStringLiteral("/earlier"), folder + QStringLiteral("/out.workspace"));
        QDir(folder + QStringLiteral("/earlier")).removeRecursively();
        for (int i = 1; i <= 3; ++i)
            writeBytes(folder + QStringLiteral("/source/00%1eurusd-H1.chart").arg(i), kPlainChart + "n=" + QByteArray::number(i) + "\n");
    };
    row.save = [](const QString &folder) { exportOrEnd(folder + QStringLiteral("/source"), folder + QStringLiteral("/out.workspace")); };
    row.open = [](const QString &folder, QString *told) {
        told->clear();
        FileWriter::removeScratchFiles(folder);
        return fileTree(folder);
    };
    return row;
}

CrashRow rowNamed(const QByteArray &name)
{
    if (name == "recovery copy")
        return recoveryRow();
    if (name == "config.ini close")
        return configRow();
    if (name == "workspace import")
        return importRow();
    if (name == "workspace export")
        return exportRow();
    const int count = name.left(1).toInt();
    return workspaceRow(count == 1 ? 2 : count == 2 ? 3 : 1, count);
}

} // namespace

// Each save of a workspace, its recovery copy, the close's config.ini, a workspace's import and
// export, killed after each of its file operations in turn: the next start has the state before
// or after, whole, and a save cut short between its moves is finished and told.
class tst_SaveCrashTable : public QObject
{
    Q_OBJECT

private slots:
    void crashTable_data()
    {
        QTest::addColumn<QByteArray>("row");
        for (const char *row : {"1 pane", "2 panes", "3 panes", "recovery copy", "config.ini close", "workspace import",
                                "workspace export"})
            QTest::newRow(row) << QByteArray(row);
    }

    void crashTable()
    {
        QFETCH(QByteArray, row);
        if (crashChildAfter() > 0) {
            runCrashChild(rowNamed(row));
            return;
        }
        int operations = 0;
        runCrashTable("tst_SaveCrashTable", "crashTable", rowNamed(row), scratchDir(), &operations);
        QVERIFY(operations > 0);
    }

    // A journal whose new files are not all there (removed by hand): the old files come back
    // from "backup", and the open says so.
    void aSaveWithoutItsNewFilesIsUndone()
    {
        QTemporaryDir dir(scratchDir() + "/undo-XXXXXX");
        const QString folder = dir.path();
        save(folder, 2, "before", qRgb(200, 0, 0));
        const FoundState before = filesOf(folder);
        QVERIFY(QDir().mkpath(folder + "/.tmp"));
        writeBytes(folder + "/.tmp/001desk.chart", "[pane]\nwritten=after-1\n");
        writeBytes(folder + "/.saving", "Vantorel workspace save\nbefore\t001desk.chart\nbefore\t002desk.watchlist\n"
                                        "before\tscreenshot.png\nafter\t001desk.chart\nafter\t002desk.chart\nend\n");
        QVERIFY(QDir().mkpath(folder + "/backup"));
        QVERIFY(QFile::rename(folder + "/002desk.watchlist", folder + "/backup/002desk.watchlist"));
        writeBytes(folder + "/.tmp/.002desk.chart.writing", "half");
        QString told;
        QCOMPARE(WorkspaceFolder::completeCutShortSave(folder, &told), WorkspaceFolder::CutShortSave::Undone);
        QVERIFY2(told.contains("has been undone"), qPrintable(told));
        QCOMPARE(filesOf(folder), before);
        QVERIFY(!QFileInfo::exists(folder + "/.tmp/.002desk.chart.writing"));
        // The next save works and keeps that state as the save before.
        save(folder, 1, "next", qRgb(0, 200, 0));
        QCOMPARE(filesOf(folder + "/backup"), before);
    }

    // A journal that cannot be read: nothing is moved or removed, the open says where the files
    // are, and no save goes ahead over them.
    void anUnreadableJournalStopsTheSave()
    {
        QTemporaryDir dir(scratchDir() + "/stuck-XXXXXX");
        const QString folder = dir.path();
        save(folder, 2, "before", qRgb(200, 0, 0));
        save(folder, 1, "after", qRgb(0, 0, 200));
        writeBytes(folder + "/.saving", "not a journal");
        const FoundState files = filesOf(folder);
        const FoundState backup = filesOf(folder + "/backup");
        QString told;
        QCOMPARE(WorkspaceFolder::completeCutShortSave(folder, &told), WorkspaceFolder::CutShortSave::Stuck);
        QVERIFY2(told.contains("cannot be read") && told.contains("backup"), qPrintable(told));
        QString error;
        QVERIFY(!WorkspaceFolder::save(folder, screenshot(qRgb(0, 200, 0)), panes(3, "next"), &error));
        QVERIFY2(error.contains("cut short"), qPrintable(error));
        QCOMPARE(filesOf(folder), files);
        QCOMPARE(filesOf(folder + "/backup"), backup);
    }

    // A recovery folder that a kill cut short is told of once and never offered; an empty one
    // (killed before its note) goes.
    void aHalfRecoveryFolderIsToldOnce()
    {
        QTemporaryDir dir(scratchDir() + "/recovery-XXXXXX");
        const QString root = dir.filePath("recovery");
        QVERIFY(RecoveryFolder::begin(root + "/Desk-20260101-120000", "Desk"));
        writeBytes(root + "/Desk-20260101-120000/001desk.chart", "[pane]\nwritten=kept-1\n");
        writeBytes(root + "/Desk-20260101-120000/.002desk.chart.writing", "half");
        QVERIFY(QDir().mkpath(root + "/Desk-20260101-120500"));
        writeBytes(root + "/Desk-20260101-120500/..keeping.writing", "half");
        const QStringList told = RecoveryFolder::checkAtStart(root, {});
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first().contains("\"Desk\"") && told.first().contains("Desk-20260101-120000")
                     && told.first().contains("not offered"),
                 qPrintable(told.first()));
        QVERIFY(!RecoveryFolder::isWhole(root + "/Desk-20260101-120000"));
        QCOMPARE(QDir(root + "/Desk-20260101-120000").entryList(QDir::Files | QDir::Hidden),
                 QStringList({".not-whole", "001desk.chart"}));
        QVERIFY(!QFileInfo::exists(root + "/Desk-20260101-120500"));
        QCOMPARE(RecoveryFolder::checkAtStart(root, {}), QStringList());
    }
};

VANTOREL_TEST_CLASS(tst_SaveCrashTable)
#include "tst_SaveCrashTable.moc"

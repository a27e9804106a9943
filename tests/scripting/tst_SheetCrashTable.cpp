#include "common/CrashTable.h"
#include "common/FileBytes.h"
#include "common/FileSizeLimit.h"
#include "common/TestMain.h"

#include "scripting/SheetFile.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

using namespace vantorel::test;

namespace {

void writeSheet(const QString &folder, const QString &cell, const QString &script)
{
    const QString grid = SheetFile::gridText(52, 26, [&](int r, int c) { return r == 0 && c == 0 ? cell : QString(); });
    QString error;
    if (!SheetFile::write(folder + QStringLiteral("/prices.tab"), grid, script, &error))
        qFatal("the sheet was not saved: %s", qPrintable(error));
}

CrashRow sheetRow()
{
    CrashRow row;
    row.prepare = [](const QString &folder) { writeSheet(folder, QStringLiteral("=1+1"), QStringLiteral("// before\n")); };
    row.save = [](const QString &folder) {
        writeSheet(folder, QStringLiteral("=2+2"), QStringLiteral("function after() { return 4; }\n"));
    };
    row.open = [](const QString &folder, QString *told) {
        const bool cutShort = QFileInfo::exists(SheetFile::notePath(folder + QStringLiteral("/prices.tab")));
        SheetFile::Content content;
        QString error;
        FoundState found;
        if (!SheetFile::read(folder + QStringLiteral("/prices.tab"), &content, &error))
            found.insert(QStringLiteral("!unread"), error.toUtf8());
        *told = content.told;
        // Told exactly when a save was cut short between the two files.
        if (cutShort == told->isEmpty())
            found.insert(QStringLiteral("!told"), told->toUtf8());
        // The files themselves, hidden ones too: no note or scratch file stays.
        for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
            found.insert(name, bytesOf(folder + QLatin1Char('/') + name));
        found.insert(QStringLiteral("read: cell"), content.rows.value(0).value(0).toUtf8());
        found.insert(QStringLiteral("read: script"), content.script.toUtf8());
        return found;
    };
    return row;
}

} // namespace

// A spreadsheet with its script saved, killed after each file operation of the save: the next
// read has the pair before or the pair after, never the new grid with the old script.
class tst_SheetCrashTable : public QObject
{
    Q_OBJECT

private slots:
    void crashTable_data()
    {
        QTest::addColumn<int>("unused");
        QTest::newRow("sheet and script") << 0;
    }

    void crashTable()
    {
        if (crashChildAfter() > 0) {
            runCrashChild(sheetRow());
            return;
        }
        int operations = 0;
        runCrashTable("tst_SheetCrashTable", "crashTable", sheetRow(), scratchDir(), &operations);
        QVERIFY(operations > 0);
    }

    // A save of the pair that fails (no room for its note or its files, an fsync that fails) leaves
    // the pair before whole and no file of its own beside it.
    void sheetUnderFaults_data()
    {
        QTest::addColumn<int>("room");
        QTest::addColumn<bool>("fsyncFails");
        QTest::newRow("no room") << 0 << false;
        QTest::newRow("1 KiB") << 1024 << false;
        QTest::newRow("fsync fails") << -1 << true;
    }

    void sheetUnderFaults()
    {
        QFETCH(int, room);
        QFETCH(bool, fsyncFails);
        QTemporaryDir dir(scratchDir() + "/sheet-XXXXXX");
        writeSheet(dir.path(), QStringLiteral("=1"), QStringLiteral("// old\n"));
        const QByteArray tab = bytesOf(dir.filePath("prices.tab"));
        const QByteArray js = bytesOf(dir.filePath("prices.js"));
        const QString grid = SheetFile::gridText(52, 26, [](int, int) { return QStringLiteral("=2"); });
        QString error;
        bool saved = false;
        if (fsyncFails) {
            FileOperationHook::setFsyncFails(true);
            saved = SheetFile::write(dir.filePath("prices.tab"), grid, QStringLiteral("// new\n"), &error);
            FileOperationHook::setFsyncFails(false);
        } else {
            FileSizeLimit limit{rlim_t(room)};
            QVERIFY(limit.isActive());
            saved = SheetFile::write(dir.filePath("prices.tab"), grid, QStringLiteral("// new\n"), &error);
        }
        QVERIFY(!saved);
        QVERIFY2(!error.isEmpty(), "no reason given");
        QCOMPARE(bytesOf(dir.filePath("prices.tab")), tab);
        QCOMPARE(bytesOf(dir.filePath("prices.js")), js);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"prices.js", "prices.tab"}));
    }

    // A save cut short between the two files is finished by the next read, which says so.
    void aCutShortSaveIsFinishedAndTold()
    {
        QTemporaryDir dir(scratchDir() + "/sheet-XXXXXX");
        writeSheet(dir.path(), QStringLiteral("=1"), QStringLiteral("// old\n"));
        // The note of a save whose .tab went in and whose .js did not.
        const QString tab = dir.filePath("prices.tab");
        const QByteArray newGrid = "=9";
        const QByteArray newScript = "// new\n";
        writeBytes(SheetFile::notePath(tab), "Vantorel spreadsheet save\n2\n7\n" + newGrid + newScript);
        writeBytes(tab, newGrid);
        writeBytes(dir.filePath(".prices.js.writing"), "half");
        SheetFile::Content content;
        QString error;
        QVERIFY2(SheetFile::read(tab, &content, &error), qPrintable(error));
        QVERIFY2(content.told.contains(QStringLiteral("cut short")), qPrintable(content.told));
        QCOMPARE(content.script, QString::fromUtf8(newScript));
        QCOMPARE(bytesOf(dir.filePath("prices.js")), newScript);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"prices.js", "prices.tab"}));
    }
};

VANTOREL_TEST_CLASS(tst_SheetCrashTable)
#include "tst_SheetCrashTable.moc"

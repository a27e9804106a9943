#include "common/TestMain.h"

#include "workspace/WorkspaceFolder.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace WorkspaceFolder;

namespace {

// A pane writer as the documents have them: an INI file named by the ordinal, holding a tag
// that tells the test which document it was.
Pane pane(Kind kind, const QString &tag, const QString &stem = QString())
{
    return {kind, [kind, tag, stem](const QString &folder, const QString &ordinal, QString *) {
                QSettings settings(QStringLiteral("%1/%2%3.%4").arg(folder, ordinal, stem, suffix(kind)),
                                   QSettings::IniFormat);
                settings.setValue(QStringLiteral("test/tag"), tag);
                settings.sync();
                return settings.status() == QSettings::NoError;
            }};
}

// A writer that fails as a full disk makes it fail.
Pane failingPane(Kind kind)
{
    return {kind, [](const QString &, const QString &, QString *error) {
                *error = QStringLiteral("disk full");
                return false;
            }};
}

// A writer that reports success but leaves nothing behind (the void writers of some documents).
Pane silentPane(Kind kind)
{
    return {kind, [](const QString &, const QString &, QString *) { return true; }};
}

QImage image()
{
    QImage picture(1200, 600, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    return picture;
}

QString tagOf(const QString &path)
{
    return QSettings(path, QSettings::IniFormat).value(QStringLiteral("test/tag")).toString();
}

QStringList names(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

} // namespace

class tst_WorkspaceFolder : public QObject
{
    Q_OBJECT

private slots:
    void ordinals_data()
    {
        QTest::addColumn<int>("ordinal");
        QTest::addColumn<QString>("text");
        QTest::newRow("1") << 1 << "001";
        QTest::newRow("42") << 42 << "042";
        QTest::newRow("999") << 999 << "999";
        QTest::newRow("1000 is not truncated") << 1000 << "1000";
    }
    void ordinals()
    {
        QFETCH(int, ordinal);
        QFETCH(QString, text);
        QCOMPARE(ordinalText(ordinal), text);
    }

    void savesInCreationOrderAndReadsInKindOrder()
    {
        QTemporaryDir dir;
        const QString folder = dir.path();
        QString error;
        QVERIFY2(save(folder, image(),
                      {pane(Chart, "first chart", "eurusd-H1"), pane(WatchList, "list"),
                       pane(Chart, "second chart", "eurusd-H1"), pane(Ticket, "ticket")},
                      &error),
                 qPrintable(error));
        QCOMPARE(names(folder), (QStringList{"001eurusd-H1.chart", "002.watchlist", "003eurusd-H1.chart",
                                             "004.ticket", "backup", "screenshot.png"}));
        const QImage shot(folder + "/screenshot.png");
        QCOMPARE(shot.size(), QSize(600, 300));

        const QVector<PaneFile> files = paneFiles(folder);
        QCOMPARE(files.size(), 4);
        QCOMPARE(files.at(0).kind, Chart);
        QCOMPARE(tagOf(files.at(0).path), QStringLiteral("first chart"));
        QCOMPARE(tagOf(files.at(1).path), QStringLiteral("second chart"));
        QCOMPARE(files.at(2).kind, WatchList);
        QCOMPARE(files.at(3).kind, Ticket);
    }

    void secondSaveRotatesTheFirstIntoBackup()
    {
        QTemporaryDir dir;
        const QString folder = dir.path();
        QVERIFY(save(folder, image(), {pane(Chart, "old", "eurusd-m5"), pane(WatchList, "old list")}));
        QFile other(folder + "/notes.txt");
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.close();
        QVERIFY(save(folder, image(), {pane(Ticket, "new ticket")}));
        QCOMPARE(names(folder), (QStringList{"001.ticket", "backup", "notes.txt", "screenshot.png"}));
        QCOMPARE(names(folder + "/backup"),
                 (QStringList{"001eurusd-m5.chart", "002.watchlist", "screenshot.png"}));
        QCOMPARE(tagOf(folder + "/backup/001eurusd-m5.chart"), QStringLiteral("old"));
        // One generation of backup only.
        QVERIFY(save(folder, image(), {}));
        QCOMPARE(names(folder + "/backup"), (QStringList{"001.ticket", "screenshot.png"}));
        QCOMPARE(names(folder), (QStringList{"backup", "notes.txt", "screenshot.png"}));
    }

    void failedWriteKeepsThePreviousState_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::newRow("writer reports failure") << false;
        QTest::newRow("writer leaves no file") << true;
    }
    void failedWriteKeepsThePreviousState()
    {
        QFETCH(bool, silent);
        QTemporaryDir dir;
        const QString folder = dir.path();
        QVERIFY(save(folder, image(), {pane(Chart, "generation 1", "eurusd-H1")}));
        QVERIFY(save(folder, image(), {pane(Chart, "generation 2", "eurusd-H1")}));
        // Two failed saves in a row: neither the folder nor its backup changes.
        for (int attempt = 0; attempt < 2; ++attempt) {
            QString error;
            QVERIFY(!save(folder, image(),
                          {pane(Chart, "lost", "gbpusd-m1"), silent ? silentPane(WatchList) : failingPane(WatchList)},
                          &error));
            QVERIFY(!error.isEmpty());
            if (!silent)
                QCOMPARE(error, QStringLiteral("disk full"));
            QCOMPARE(tagOf(folder + "/001eurusd-H1.chart"), QStringLiteral("generation 2"));
            QCOMPARE(tagOf(folder + "/backup/001eurusd-H1.chart"), QStringLiteral("generation 1"));
            QVERIFY(!QFile::exists(folder + "/001gbpusd-m1.chart"));
        }
        // The next good save clears what the failed one left in staging.
        QVERIFY(save(folder, image(), {pane(Chart, "generation 3", "eurusd-H1")}));
        QCOMPARE(names(folder), (QStringList{"001eurusd-H1.chart", "backup", "screenshot.png"}));
        QCOMPARE(tagOf(folder + "/backup/001eurusd-H1.chart"), QStringLiteral("generation 2"));
    }

    void unreadablePaneFileStopsTheSave()
    {
        QTemporaryDir dir;
        const QString folder = dir.path();
        QVERIFY(save(folder, image(), {pane(Ticket, "good")}));
        Pane broken{Ticket, [](const QString &f, const QString &ordinal, QString *) {
                        QFile file(f + "/" + ordinal + ".ticket");
                        return file.open(QIODevice::WriteOnly) && file.write("") == 0;
                    }};
        QVERIFY(!save(folder, image(), {broken}));
        QCOMPARE(tagOf(folder + "/001.ticket"), QStringLiteral("good"));
    }

    void missingFolderIsReported()
    {
        QTemporaryDir dir;
        QString error;
        QVERIFY(!save(dir.path() + "/absent", image(), {pane(Chart, "x")}, &error));
        QVERIFY(error.contains("absent"));
        QVERIFY(!QFile::exists(dir.path() + "/absent"));
    }

    void otherFilesAreNotRead()
    {
        QTemporaryDir dir;
        QDir(dir.path()).mkpath("backup");
        for (const char *name : {"a.txt", "backup/001x-H1.chart", "b.CHART.bak", "002.ticket", "001.chart"}) {
            QFile file(dir.path() + "/" + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        const QVector<PaneFile> files = paneFiles(dir.path());
        QCOMPARE(files.size(), 2);
        QCOMPARE(files.at(0).kind, Chart);
        QCOMPARE(files.at(1).kind, Ticket);
    }
};

VANTOREL_TEST_CLASS(tst_WorkspaceFolder)
#include "tst_WorkspaceFolder.moc"

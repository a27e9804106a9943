#include "common/FileBytes.h"
#include "common/TestMain.h"

#include "ProgramRun.h"

#include "app/KeptAsideWarning.h"
#include "app/MainWindowWorkspaces.h"
#include "app/VantorelApplication.h"
#include "app/VantorelMainWindow.h"
#include "chart/PlotMarker.h"
#include "chartwindow/PriceAlertModel.h"
#include "chartwindow/QTAChartChart.h"
#include "news/RssFeedReaderWindow.h"
#include "tables/WatchListWidget.h"
#include "chart/QTAChartPlot.h"
#include "scripting/RunningScriptRecord.h"
#include "shell/Folders.h"
#include "telemetry/CrashExceptionHandler.h"
#include "workspace/WorkspaceModel.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPointF>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#ifdef Q_OS_LINUX
#include <csignal>
#endif

namespace {

// The workspace of the tests: three charts.
struct DeskChart {
    const char *file;
    const char *symbol;
    const char *interval;
};
const DeskChart kDesk[] = {{"001eurusd-m5.chart", "EUR/USD", "m5"},
                           {"002gbpusd-H1.chart", "GBP/USD", "H1"},
                           {"003usdjpy-m15.chart", "USD/JPY", "m15"}};

// A text drawing whose text opens a table section and a row with no table around them.
const QString kSectionWithoutTable = QStringLiteral("<tbody><tr><td>no table</td></tr></tbody>");

QString deskOf(const QString &profile)
{
    return profile + QStringLiteral("/workspaces/Desk");
}

// Writes the three charts of Desk into the profile; the chart `withText` (none when empty) has
// a text drawing of `text` on its price pane.
void writeDesk(const QString &profile, const QString &withText = QString(), const QString &text = QString())
{
    QVERIFY(QDir().mkpath(deskOf(profile)));
    for (const DeskChart &chart : kDesk) {
        const QString path = deskOf(profile) + QLatin1Char('/') + QLatin1String(chart.file);
        QSettings file(path, QSettings::IniFormat);
        file.setValue(QStringLiteral("chart/symbol"), QLatin1String(chart.symbol));
        file.setValue(QStringLiteral("chart/interval"), QLatin1String(chart.interval));
        file.setValue(QStringLiteral("chart/dataFeed"), QStringLiteral("Haverlund"));
        if (withText == QLatin1String(chart.file)) {
            file.setValue(QStringLiteral("drawings/000/rtti"), 4);
            file.setValue(QStringLiteral("drawings/000/p1"), QPointF(30, 1.1));
            file.setValue(QStringLiteral("drawings/000/labelText"), text);
        }
        file.sync();
        QCOMPARE(file.status(), QSettings::NoError);
    }
}

// A start of this test program on `profile`, in a process of its own, that checks what it
// shows: `setAside` the file (its path in the profile) it must have set aside, empty when none,
// `told` what the warning says of it, and `drawingText` the text of a drawing one of its charts
// must show (empty: none).
bool checkedStart(const QString &profile, const QString &scratch, const QString &setAside, const QString &told,
                  const QString &drawingText, QByteArray *output)
{
    QProcessEnvironment env = ProgramRun::testEnvironment(profile, scratch);
    env.insert(QStringLiteral("VANTOREL_TEST_DOCUMENT_SET_ASIDE"), setAside.isEmpty() ? QStringLiteral("-") : setAside);
    env.insert(QStringLiteral("VANTOREL_TEST_TOLD"), told);
    env.insert(QStringLiteral("VANTOREL_TEST_DRAWING_TEXT"), drawingText);
    QProcess child;
    ProgramRun::startTest(&child, env, QStringLiteral("tst_DocumentCrashStartRun"));
    *output = ProgramRun::endOf(&child, 180000);
    return ProgramRun::passed(&child, *output, "tst_DocumentCrashStartRun::opensTheWorkspace()");
}

// The record a run leaves that ended while it read `document`: by a crash its crash handler
// saw (`crashed`), or otherwise, with a crash handler (`armed`) or without.
QByteArray recordLeftReading(const QString &document, bool crashed, bool armed)
{
    QTemporaryDir dir;
    RunningScriptRecord record(dir.filePath(QStringLiteral("running-script")));
    record.setCrashHandlerArmed(armed);
    const RunningScriptRecord::Scope reading(&record, RunningScriptRecord::nameOf(document),
                                             RunningScriptRecord::Document);
    if (crashed)
        *record.crashMark() = 1;
    return bytesOf(record.fileName());
}

#if defined(Q_OS_LINUX) && defined(VANTOREL_PROGRAM)
// A run of the program that aborts in the middle of reading `document` (a test's hook): its
// crash handler marks the record, which names that file alone.
void runAbortingWhileReading(const ProgramRun::Home &home, const ProgramRun::ReportRunsEnder &reports,
                             const QString &document)
{
    QProcessEnvironment hook;
    hook.insert(QStringLiteral("VANTOREL_TEST_ABORT_READING"), QFileInfo(document).fileName());
    std::unique_ptr<QProcess> run = ProgramRun::startProgram(home, hook);
    QVERIFY2(run->waitForStarted(30000), qPrintable(run->errorString()));
    QVERIFY2(run->waitForFinished(120000), ProgramRun::outputOf(run.get()).constData());
    QCOMPARE(run->exitStatus(), QProcess::CrashExit);
    QCOMPARE(run->exitCode(), int(SIGABRT));
    const RunningScriptRecord::LeftOver left = RunningScriptRecord::read(home.record());
    QCOMPARE(left.document, document);
    QCOMPARE(left.script, QString());
    QVERIFY(left.crashed);
    QVERIFY(left.crashHandlerArmed);
    QCOMPARE(left.documentCulprit(), document);
    QVERIFY(ProgramRun::reportRunStarted(home));
    reports.endAll();
}
#endif

} // namespace

// A document file of a workspace that ends the program while it is read is set aside at the
// next start, which names it and opens the rest of the workspace; a document the program can
// read opens at the first start.
class tst_DocumentCrashStart : public QObject
{
    Q_OBJECT

private slots:
    // The program itself aborts in the middle of reading the second chart of three (a test's
    // hook): its crash handler marks the record, which names that chart. The next start keeps
    // the chart's bytes beside it, says so naming it, and opens the other two.
    void chartWhoseReadCrashedIsSetAsideAtTheNextStart()
    {
#if !defined(Q_OS_LINUX) || !defined(VANTOREL_PROGRAM)
        QSKIP("the program's crash is watched in /proc, on Linux");
#else
        if (!CrashExceptionHandler::isSupported())
            QSKIP("no crash handler in this build");
        ProgramRun::Home home;
        QVERIFY(home.dir.isValid());
        const ProgramRun::ReportRunsEnder reports{home};
        writeDesk(home.profile());
        if (QTest::currentTestFailed())
            return;
        const QString crashing = deskOf(home.profile()) + QStringLiteral("/002gbpusd-H1.chart");
        const QByteArray crashingBytes = bytesOf(crashing);

        runAbortingWhileReading(home, reports, crashing);
        if (QTest::currentTestFailed())
            return;
        // The crash left the file as it was.
        QCOMPARE(bytesOf(crashing), crashingBytes);

        QByteArray checked;
        QVERIFY2(checkedStart(home.profile(), home.dir.path(), QStringLiteral("workspaces/Desk/002gbpusd-H1.chart"),
                              QStringLiteral("crashed while it read"), QString(), &checked),
                 ProgramRun::failureReport(checked).constData());
        // Still there after the run's saves: a file set aside is never removed.
        const QStringList aside =
            QDir(deskOf(home.profile())).entryList({QStringLiteral("002gbpusd-H1.chart.unreadable-*")});
        QCOMPARE(aside.size(), 1);
        QCOMPARE(bytesOf(deskOf(home.profile()) + QLatin1Char('/') + aside.first()), crashingBytes);
        // A clean quit leaves no record.
        QVERIFY(!QFile::exists(home.record()));
#endif
    }

    // A watch-list pane's own list is read while the pane's file is being read: the program
    // aborting in the list's read names the list, the innermost file, not the pane; the next
    // start (fileNamedByARecordOfAnEndedRead) sets the list aside and no chooser offers it.
    void listOfAWatchListPaneWhoseReadCrashedIsNamed()
    {
#if !defined(Q_OS_LINUX) || !defined(VANTOREL_PROGRAM)
        QSKIP("the program's crash is watched in /proc, on Linux");
#else
        if (!CrashExceptionHandler::isSupported())
            QSKIP("no crash handler in this build");
        ProgramRun::Home home;
        QVERIFY(home.dir.isValid());
        const ProgramRun::ReportRunsEnder reports{home};
        QVERIFY(QDir().mkpath(deskOf(home.profile())));
        writeBytes(deskOf(home.profile()) + QStringLiteral("/001.watchlist"), "[watchlist]\nfilename=mine\n");
        QVERIFY(QDir().mkpath(home.profile() + QStringLiteral("/watchlists")));
        const QString list = home.profile() + QStringLiteral("/watchlists/mine");
        writeBytes(list, "EUR/USD\n");

        runAbortingWhileReading(home, reports, list);
#endif
    }

    // The record of a run that ended in the middle of a read, for each kind of file read at
    // start and each way a run ends: the next start sets the file aside when a crash ended the
    // read (or no crash handler could tell), and opens everything else; a kill that a crash
    // handler would have told from a crash sets nothing aside.
    void fileNamedByARecordOfAnEndedRead_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<bool>("crashed");
        QTest::addColumn<bool>("armed");
        QTest::addColumn<QString>("told");
        const QString chart = QStringLiteral("workspaces/Desk/002gbpusd-H1.chart");
        QTest::newRow("chart, crash") << chart << true << true << QStringLiteral("crashed while it read");
        QTest::newRow("chart, killed with a crash handler") << chart << false << true << QString();
        QTest::newRow("chart, ended without a crash handler")
            << chart << false << false << QStringLiteral("ended without quitting while it read");
        QTest::newRow("watch list, crash") << QStringLiteral("workspaces/Desk/004.watchlist") << true << true
                                           << QStringLiteral("crashed while it read");
        QTest::newRow("watch list's own list, crash") << QStringLiteral("watchlists/mine") << true << true
                                                      << QStringLiteral("crashed while it read");
        QTest::newRow("feed, crash") << QStringLiteral("workspaces/Desk/005.feed") << true << true
                                     << QStringLiteral("crashed while it read");
        QTest::newRow("alarms.ini, crash") << QStringLiteral("alarms.ini") << true << true
                                           << QStringLiteral("crashed while it read");
    }

    void fileNamedByARecordOfAnEndedRead()
    {
        QFETCH(QString, document);
        QFETCH(bool, crashed);
        QFETCH(bool, armed);
        QFETCH(QString, told);
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        const QString profile = scratch.filePath(QStringLiteral("profile"));
        writeDesk(profile);
        if (QTest::currentTestFailed())
            return;
        writeBytes(deskOf(profile) + QStringLiteral("/004.watchlist"), "[watchlist]\nfilename=mine\ntoolbar=true\n");
        QVERIFY(QDir().mkpath(profile + QStringLiteral("/watchlists")));
        writeBytes(profile + QStringLiteral("/watchlists/mine"), "EUR/USD\nGBP/USD\n");
        writeBytes(deskOf(profile) + QStringLiteral("/005.feed"), "[window]\nsize=@Size(400 300)\n");
        writeBytes(profile + QStringLiteral("/alarms.ini"),
                   "[0]\nid=1\nsymbol=EUR/USD\nenabled=true\nrepeat=1\ny1=3\ny2=1.2\n");
        const QString path = profile + QLatin1Char('/') + document;
        writeBytes(profile + QStringLiteral("/running-script"), recordLeftReading(path, crashed, armed));
        const QByteArray bytes = bytesOf(path);
        QVERIFY(!bytes.isEmpty());

        QByteArray checked;
        QVERIFY2(checkedStart(profile, scratch.path(), told.isEmpty() ? QString() : document, told, QString(), &checked),
                 ProgramRun::failureReport(checked).constData());
        const QFileInfo info(path);
        const QStringList aside = info.dir().entryList({info.fileName() + QStringLiteral(".unreadable-*")});
        if (told.isEmpty()) {
            QVERIFY(aside.isEmpty());
        } else {
            QCOMPARE(aside.size(), 1);
            QCOMPARE(bytesOf(info.dir().filePath(aside.first())), bytes);
        }
    }

    // A chart whose text drawing holds a table section and a row outside any table, in a
    // workspace with two other charts: the first start shows all three, the drawing with them.
    void textDrawingWithATableSectionOutsideATableOpens()
    {
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        const QString profile = scratch.filePath(QStringLiteral("profile"));
        writeDesk(profile, QStringLiteral("002gbpusd-H1.chart"), kSectionWithoutTable);
        if (QTest::currentTestFailed())
            return;
        QByteArray checked;
        QVERIFY2(checkedStart(profile, scratch.path(), QString(), QString(), kSectionWithoutTable, &checked),
                 ProgramRun::failureReport(checked).constData());
        QVERIFY(QDir(deskOf(profile)).entryList({QStringLiteral("*.unreadable-*")}).isEmpty());
    }
};

// The start, in a process of its own (skipped in the ordinary test run): the main window opens
// the workspace Desk, and the warning over it names the chart set aside, if any.
class tst_DocumentCrashStartRun : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("VANTOREL_TEST_DOCUMENT_SET_ASIDE"))
            QSKIP("runs in a process of its own, started by tst_DocumentCrashStart");
    }

    void opensTheWorkspace()
    {
        QString setAside = qEnvironmentVariable("VANTOREL_TEST_DOCUMENT_SET_ASIDE");
        if (setAside == QLatin1String("-"))
            setAside.clear();
        const QString drawingText = qEnvironmentVariable("VANTOREL_TEST_DRAWING_TEXT");
        const QDir desk(deskOf(dataDir()));
        QStringList expected;
        for (const DeskChart &chart : kDesk) {
            if (setAside != QStringLiteral("workspaces/Desk/") + QLatin1String(chart.file))
                expected << QLatin1String(chart.symbol);
        }
        const QFileInfo document(dataDir() + QLatin1Char('/') + setAside);
        const int alerts = QSettings(dataDir() + QStringLiteral("/alarms.ini"), QSettings::IniFormat).childGroups().size();

        auto *app = VantorelApplication::instance();
        QVERIFY(!app->profileInUse());
        app->initialise();
        VantorelMainWindow *window = app->createVantorelMainWindow();
        QTRY_VERIFY_WITH_TIMEOUT(window->isVisible(), 60000);
        QTRY_COMPARE_WITH_TIMEOUT(window->workspaces()->model()->activeWorkspaceName(), QStringLiteral("Desk"), 60000);
        QTRY_COMPARE_WITH_TIMEOUT(window->findChildren<QTAChartChart *>().size(), expected.size(), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(VantorelApplication::priceAlertModel()->isLoaded(), 60000);
        QStringList symbols;
        for (QTAChartChart *chart : window->findChildren<QTAChartChart *>()) {
            symbols << chart->symbol();
            // Shown: laid out and painted.
            QVERIFY(!chart->grab().isNull());
        }
        std::sort(symbols.begin(), symbols.end());
        QCOMPARE(symbols, expected);
        // The other panes of the workspace and the price alerts are there unless set aside.
        if (desk.exists(QStringLiteral("004.watchlist")) || setAside.endsWith(QLatin1String(".watchlist")))
            QCOMPARE(window->findChildren<WatchListWidget *>().size(), setAside.endsWith(QLatin1String(".watchlist")) ? 0 : 1);
        if (desk.exists(QStringLiteral("005.feed")) || setAside.endsWith(QLatin1String(".feed")))
            QCOMPARE(window->findChildren<RssFeedReaderWindow *>().size(), setAside.endsWith(QLatin1String(".feed")) ? 0 : 1);
        QCOMPARE(VantorelApplication::priceAlertModel()->rowCount(), setAside == QLatin1String("alarms.ini") ? 0 : alerts);

        if (!drawingText.isEmpty()) {
            QStringList texts;
            for (QTAChartChart *chart : window->findChildren<QTAChartChart *>()) {
                for (QwtPlotItem *item : chart->pricePane()->drawings()) {
                    if (auto *marker = dynamic_cast<PlotMarker *>(item))
                        texts << marker->label().text();
                }
            }
            QVERIFY2(!texts.isEmpty(), "no text drawing");
            // As text, or as rich text within the bound: never dropped.
            QVERIFY2(texts.first().contains(QStringLiteral("no table")), qPrintable(texts.first()));
        }

        KeptAsideWarning *warning = window->keptAsideWarning();
        if (setAside.isEmpty()) {
            const QStringList aside = desk.entryList({QStringLiteral("*.unreadable-*")})
                                      + QDir(dataDir()).entryList({QStringLiteral("*.unreadable-*")});
            QVERIFY2(aside.isEmpty(), qPrintable(aside.join(QLatin1Char(','))));
            QTest::qWait(200);
            QVERIFY(!warning->box());
        } else {
            // Kept beside itself under the name unreadable files take, and not opened.
            const QStringList aside = document.dir().entryList({document.fileName() + QStringLiteral(".unreadable-*")});
            QCOMPARE(aside.size(), 1);
            // Not read: no document of it, and whatever is under its name now is this run's
            // (the price alerts of the run are written anew).
            const QString now = document.absoluteFilePath();
            QVERIFY(!QFile::exists(now) || bytesOf(now) != bytesOf(document.dir().filePath(aside.first())));
            // One warning names it, where it was, and where it was kept.
            QTRY_VERIFY_WITH_TIMEOUT(warning->box() && warning->box()->isVisible(), 60000);
            QCOMPARE(warning->notices().size(), 1);
            const QString told = warning->box()->informativeText();
            QVERIFY2(told.contains(QDir::toNativeSeparators(document.absoluteFilePath())) && told.contains(aside.first())
                         && told.contains(qEnvironmentVariable("VANTOREL_TEST_TOLD")),
                     qPrintable(told));
            // A save leaves the file set aside where it is.
            QVERIFY(window->workspaces()->saveWorkspace(QString(), false));
            QVERIFY(document.dir().exists(aside.first()));
        }
        // This run's record names nothing once the workspace is read.
        const RunningScriptRecord::LeftOver running = RunningScriptRecord::read(VantorelApplication::runningScriptRecordPath());
        QVERIFY(running.found);
        QCOMPARE(running.document, QString());
        QCOMPARE(running.script, QString());
        window->close();
        app->shutdown();
    }
};

VANTOREL_TEST_CLASS(tst_DocumentCrashStart)
VANTOREL_TEST_CLASS(tst_DocumentCrashStartRun)
#include "tst_DocumentCrashStart.moc"

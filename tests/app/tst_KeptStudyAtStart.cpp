#include "common/FileBytes.h"
#include "common/TestMain.h"

#include "ProgramRun.h"

#include "app/LogViewWidget.h"
#include "app/MainWindowWorkspaces.h"
#include "app/VantorelApplication.h"
#include "app/VantorelMainWindow.h"
#include "chart/IndicatorPlot.h"
#include "chartwindow/QTAChartChart.h"
#include "workspace/WorkspaceModel.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A chart of the workspace Desk with a script study whose file is in no indicators folder,
// and RSI.
const QByteArray kChartWithAMissingStudy("[chart]\nsymbol=EUR/USD\ninterval=m5\ndataFeed=Haverlund\n"
                                         "[indicators]\n000\\name=gone.js\n000\\type=js\n000\\levels=\"30,70\"\n"
                                         "001\\name=RSI\n001\\type=talib\n");

const QString kChartFile = QStringLiteral("/workspaces/Desk/001eurusd-m5.chart");

// The messages of the log a window shows, in the order written.
QStringList logMessages(const QAbstractItemModel *model)
{
    QStringList messages;
    if (!model)
        return messages;
    for (int row = 0; row < model->rowCount(); ++row)
        messages << model->index(row, 1).data().toString();
    return messages;
}

} // namespace

// The program's own start, in a process of its own, on a profile whose workspace has a chart
// that keeps a study it cannot make: the log the window shows names the chart and the study
// once, and the chart keeps the study in its file. The log reaches the study factory only
// through the application's start, so a start that does not hand it over says nothing.
class tst_KeptStudyAtStart : public QObject
{
    Q_OBJECT

private slots:
    void keptStudyIsNamedInTheLogAtStart()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QString profile = home.filePath(QStringLiteral("profile"));
        QVERIFY(QDir().mkpath(profile + QStringLiteral("/workspaces/Desk")));
        writeBytes(profile + kChartFile, kChartWithAMissingStudy);

        QProcessEnvironment env = ProgramRun::testEnvironment(profile, home.path());
        env.insert(QStringLiteral("VANTOREL_TEST_KEPT_STUDY"), QStringLiteral("gone.js"));
        QProcess child;
        ProgramRun::startTest(&child, env, QStringLiteral("tst_KeptStudyAtStartRun"));
        QVERIFY2(child.waitForStarted(30000), qPrintable(child.errorString()));
        const QByteArray output = ProgramRun::endOf(&child, 240000);
        QVERIFY2(ProgramRun::passed(&child, output, "tst_KeptStudyAtStartRun::startsAndNamesTheKeptStudy()"),
                 ProgramRun::failureReport(output, 3000).constData());
        // The run saved the workspace: the study is still in the chart's file.
        QSettings saved(profile + kChartFile, QSettings::IniFormat);
        QCOMPARE(saved.value(QStringLiteral("indicators/000/name")).toString(), QStringLiteral("gone.js"));
        QCOMPARE(saved.value(QStringLiteral("indicators/000/levels")).toString(), QStringLiteral("30,70"));
    }
};

// The start, in a process of its own (skipped in the ordinary test run): as the program starts,
// the application is initialised and its main window made; the window opens the workspace.
class tst_KeptStudyAtStartRun : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("VANTOREL_TEST_KEPT_STUDY"))
            QSKIP("runs in a process of its own, started by tst_KeptStudyAtStart");
    }

    void startsAndNamesTheKeptStudy()
    {
        const QString study = qEnvironmentVariable("VANTOREL_TEST_KEPT_STUDY");
        auto *app = VantorelApplication::instance();
        QVERIFY(!app->profileInUse());
        app->initialise();
        VantorelMainWindow *window = app->createVantorelMainWindow();
        QTRY_VERIFY_WITH_TIMEOUT(window->isVisible(), 60000);

        // The workspace Desk opened, its chart without the study and with its other one.
        MainWindowWorkspaces *workspaces = window->workspaces();
        QTRY_COMPARE_WITH_TIMEOUT(window->findChildren<QTAChartChart *>().size(), 1, 60000);
        QCOMPARE(workspaces->model()->activeWorkspaceName(), QStringLiteral("Desk"));
        const QTAChartChart *chart = window->findChildren<QTAChartChart *>().first();
        QStringList names;
        for (const IndicatorPlot *plot : chart->indicatorPanes() + chart->overlayIndicators())
            names << plot->name();
        QCOMPARE(names, QStringList(QStringLiteral("RSI")));

        // One line of the log the window shows names the chart and the study.
        const QString line = QStringLiteral("Chart EUR/USD m5 (001eurusd-m5.chart) opens without a study it keeps in "
                                            "its file: \"%1\", whose script is in no indicators folder. It is on the "
                                            "chart again once it can be made.")
                                 .arg(study);
        const QAbstractItemModel *log = window->logView()->model();
        QVERIFY(log);
        QTRY_VERIFY2_WITH_TIMEOUT(logMessages(log).contains(line),
                                  qPrintable(logMessages(log).join(QLatin1Char('\n'))), 30000);
        QCOMPARE(logMessages(log).count(line), 1);

        QVERIFY(workspaces->saveWorkspace(QString(), false));
        window->close();
        app->shutdown();
    }
};

VANTOREL_TEST_CLASS(tst_KeptStudyAtStart)
VANTOREL_TEST_CLASS(tst_KeptStudyAtStartRun)
#include "tst_KeptStudyAtStart.moc"

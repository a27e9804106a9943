/*
 * Runs the application twice over: an outer test writes a profile with one chart and one endless
 * script, then starts this same test program again in a child process on that profile. The child
 * opens the real main window and checks the chart's caption and the log for the stopped script. An
 * environment variable links the two halves: the outer test sets it, and without it the inner
 * class skips itself. The outer test then judges the child by its output and how it ended.
 */
#include "common/FileBytes.h"
#include "common/TestMain.h"

#include "ProgramRun.h"

#include "app/LogViewWidget.h"
#include "app/MainWindowWorkspaces.h"
#include "app/VantorelApplication.h"
#include "app/VantorelMainWindow.h"
#include "chart/IndicatorPlot.h"
#include "chart/PlotDisplayName.h"
#include "chartwindow/QTAChartChart.h"
#include "workspace/WorkspaceModel.h"

#include <QDir>
#include <QProcess>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A chart of the workspace Desk with a script study that runs past its time limit as it loads.
const QByteArray kChartWithAnEndlessStudy("[chart]\nsymbol=EUR/USD\ninterval=m5\ndataFeed=Haverlund\n"
                                          "[indicators]\n000\\name=endless.js\n000\\type=js\n");
// The loop stands at the top level, after `obj` is complete, so evaluating the file never returns
// and `exec` is not reached. The stop therefore falls in loading, not in computing a curve.
const QByteArray kEndlessStudy("var obj = { name: 'Endless', curves: [{}], exec: function() { return [[1]]; } };\n"
                               "for (;;) {}\n");

// Starts with a slash because it is appended directly to the profile's path.
const QString kChartFile = QStringLiteral("/workspaces/Desk/001eurusd-m5.chart");

QStringList logMessages(const QAbstractItemModel *model)
{
    // A null model gives an empty list. The text is read from column 1 of each top-level row.
    QStringList messages;
    for (int row = 0; model && row < model->rowCount(); ++row)
        messages << model->index(row, 1).data().toString();
    return messages;
}

} // namespace

// A study that its time limit stops as a chart loads it says so where the user looks: its name
// on the chart, the status bar and the Logs tab, not an empty pane alone.
class tst_StoppedStudyAtStart : public QObject
{
    Q_OBJECT

private slots:
    void studyStoppedAsItLoadsIsSaid()
    {
        // Declared before the child process, so it is destroyed after it: QProcess kills a child
        // still running before the folder is removed.
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QString profile = home.filePath(QStringLiteral("profile"));
        QVERIFY(QDir().mkpath(profile + QStringLiteral("/workspaces/Desk")));
        QVERIFY(QDir().mkpath(profile + QStringLiteral("/indicators")));
        writeBytes(profile + kChartFile, kChartWithAnEndlessStudy);
        writeBytes(profile + QStringLiteral("/indicators/endless.js"), kEndlessStudy);

        QProcessEnvironment env = ProgramRun::testEnvironment(profile, home.path());
        env.insert(QStringLiteral("VANTOREL_TEST_STOPPED_STUDY"), QStringLiteral("1"));
        QProcess child;
        ProgramRun::startTest(&child, env, QStringLiteral("tst_StoppedStudyAtStartRun"));
        QVERIFY2(child.waitForStarted(30000), qPrintable(child.errorString()));
        // The child's own timed waits add up to at most 210 s (three of 60 s and one of 30 s),
        // which fits within the 240 s given here.
        const QByteArray output = ProgramRun::endOf(&child, 240000);
        QVERIFY2(ProgramRun::passed(&child, output, "tst_StoppedStudyAtStartRun::startsAndSaysTheStop()"),
                 ProgramRun::failureReport(output, 3000).constData());
    }
};

class tst_StoppedStudyAtStartRun : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A skip in initTestCase skips the whole class, so an ordinary run doesn't open the main
        // window here.
        if (qEnvironmentVariableIsEmpty("VANTOREL_TEST_STOPPED_STUDY"))
            QSKIP("runs in a process of its own, started by tst_StoppedStudyAtStart");
    }

    void startsAndSaysTheStop()
    {
        auto *app = VantorelApplication::instance();
        QVERIFY(!app->profileInUse());
        app->initialise();
        VantorelMainWindow *window = app->createVantorelMainWindow();
        QTRY_VERIFY_WITH_TIMEOUT(window->isVisible(), 60000);
        QTRY_COMPARE_WITH_TIMEOUT(window->findChildren<QTAChartChart *>().size(), 1, 60000);
        const QTAChartChart *chart = window->findChildren<QTAChartChart *>().first();
        // The study may sit in a pane or over the prices, so both lists are counted together; the
        // one entry awaited here is what first() takes below.
        QTRY_COMPARE_WITH_TIMEOUT(chart->indicatorPanes().size() + chart->overlayIndicators().size(), 1, 60000);
        const IndicatorPlot *study = (chart->indicatorPanes() + chart->overlayIndicators()).first();
        // On the chart: its name says it stopped.
        const QString caption = study->displayName()->text().text();
        QVERIFY2(caption.contains(QLatin1String("stopped: ran too long"), Qt::CaseInsensitive), qPrintable(caption));
        // In the Logs tab: the file and the reason, once.
        const QAbstractItemModel *log = window->logView()->model();
        QVERIFY(log);
        // Reads the model afresh at each call, since the wait below evaluates it repeatedly while
        // events are processed and the line may arrive late.
        const auto stopLines = [log] {
            QStringList lines;
            for (const QString &line : logMessages(log))
                if (line.contains(QLatin1String("endless.js stopped")))
                    lines << line;
            return lines;
        };
        QTRY_COMPARE_WITH_TIMEOUT(stopLines().size(), 1, 30000);
        QVERIFY2(stopLines().first().contains(QLatin1String("It runs again when its settings change")),
                 qPrintable(stopLines().first()));
        window->close();
        app->shutdown();
    }
};

VANTOREL_TEST_CLASS(tst_StoppedStudyAtStart)
VANTOREL_TEST_CLASS(tst_StoppedStudyAtStartRun)
#include "tst_StoppedStudyAtStart.moc"

#include "common/TestMain.h"

#include "app/MainWindowCharts.h"
#include "app/MainWindowToolBars.h"
#include "app/MainWindowWorkspaces.h"
#include "app/VantorelApplication.h"
#include "app/VantorelMainWindow.h"
#include "app/VantorelMainWindowForm.h"
#include "app/VantorelSettings.h"
#include "app/WorkspacePane.h"
#include "app/WorkspaceWidget.h"
#include "chartwindow/QTAChartChart.h"
#include "shell/Folders.h"
#include "shell/LinkSymbol.h"
#include "tables/WatchListWidget.h"
#include "trading/MiniOrderTicket.h"
#include "workspace/Autosaver.h"
#include "workspace/WorkspaceArchive.h"
#include "workspace/WorkspaceSaveDialog.h"
#include "workspace/WorkspaceModel.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>

namespace {

QStringList files(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

QStringList documentKinds(WorkspaceWidget *area)
{
    QStringList kinds;
    for (WorkspacePane *pane : area->paneList()) {
        QWidget *document = pane->widget();
        if (auto *chart = qobject_cast<QTAChartChart *>(document))
            kinds << QStringLiteral("chart %1 %2").arg(chart->symbol(), chart->interval());
        else if (qobject_cast<WatchListWidget *>(document))
            kinds << QStringLiteral("watchlist");
        else if (qobject_cast<MiniOrderTicket *>(document))
            kinds << QStringLiteral("ticket");
        else
            kinds << QStringLiteral("other");
    }
    return kinds;
}

} // namespace

// The main window's workspaces: save and read of the documents, start-up, switching, autosave
// and the window settings of config.ini.
class tst_MainWindowWorkspaces : public QObject
{
    Q_OBJECT

private:
    VantorelMainWindow *window = nullptr;
    QString root;

    VantorelMainWindow *newWindow()
    {
        auto *created = new VantorelMainWindow(nullptr);
        created->resize(1200, 800);
        created->show();
        return created;
    }

    // A workspace folder made and activated the way the window does it.
    void activate(const QString &name)
    {
        MainWindowWorkspaces *workspaces = window->workspaces();
        if (!workspaces->model()->workspaceExists(name))
            QVERIFY(workspaces->model()->createWorkspace(name).isValid());
        workspaces->model()->setActiveWorkspace(name);
        QCOMPARE(workspaces->model()->activeWorkspaceName(), name);
    }

private slots:
    void init()
    {
        root = dataDir(QStringLiteral("workspaces"));
        QDir(root).removeRecursively();
        root = dataDir(QStringLiteral("workspaces"));
        QSettings(configFile(), QSettings::IniFormat).remove(QStringLiteral("workspace"));
        window = newWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }

    void cleanup()
    {
        delete window;
        window = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QSettings config(configFile(), QSettings::IniFormat);
        config.remove(QStringLiteral("workspace"));
        config.remove(QStringLiteral("widgets"));
        config.remove(QStringLiteral("window"));
        QDir(root).removeRecursively();
    }

    void savesInCreationOrderAndReadsInKindOrder()
    {
        activate(QStringLiteral("Desk"));
        MainWindowCharts *charts = window->charts();
        charts->createChart(QStringLiteral("EUR/USD"), QStringLiteral("H1"), 2, 0);
        window->newWatchList();
        charts->createChart(QStringLiteral("GBP/USD"), QStringLiteral("m5"));
        window->newTicket();
        QVERIFY(window->workspaces()->saveWorkspace(QString(), false));
        const QString folder = root + QStringLiteral("/Desk");
        QCOMPARE(files(folder), (QStringList{"001eurusd-H1.chart", "002.watchlist", "003gbpusd-m5.chart",
                                             "004.ticket", "backup", "screenshot.png"}));
        QVERIFY(!QImage(folder + "/screenshot.png").isNull());

        QSignalSpy loaded(window, &VantorelMainWindow::workspaceLoaded);
        window->workspace()->closeAllSubWindows();
        window->form()->actionWorkspaceRevert->trigger();
        QCOMPARE(loaded.count(), 1);
        QCOMPARE(loaded.at(0).at(0).toString(), QStringLiteral("Desk"));
        QCOMPARE(documentKinds(window->workspace()),
                 (QStringList{"chart EUR/USD H1", "chart GBP/USD m5", "watchlist", "ticket"}));
        auto *first = qobject_cast<QTAChartChart *>(window->workspace()->paneList().first()->widget());
        QCOMPARE(first->linkSymbol()->channel(), 2);

        // Saved again, the previous save goes to the backup.
        QVERIFY(window->workspaces()->saveWorkspace(QString(), false));
        QCOMPARE(files(folder + "/backup"), (QStringList{"001eurusd-H1.chart", "002.watchlist",
                                                         "003gbpusd-m5.chart", "004.ticket", "screenshot.png"}));
        QCOMPARE(files(folder), (QStringList{"001eurusd-H1.chart", "002gbpusd-m5.chart", "003.watchlist",
                                             "004.ticket", "backup", "screenshot.png"}));
    }

    void failedSaveKeepsThePreviousStateAndSaysSo()
    {
        activate(QStringLiteral("Desk"));
        window->charts()->createChart(QStringLiteral("EUR/USD"), QStringLiteral("H1"));
        Autosaver *saver = window->workspaces()->autosaver();
        const QDateTime beforeSave = QDateTime::currentDateTimeUtc();
        QVERIFY(window->workspaces()->saveWorkspace(QString(), false));
        const QDateTime lastSaved = saver->lastSaved();
        QVERIFY(lastSaved >= beforeSave);
        const QString folder = root + QStringLiteral("/Desk");
        const QStringList before = files(folder);
        // Staging cannot be made: a file stands where its folder goes.
        QFile blocker(folder + "/.tmp");
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        window->charts()->createChart(QStringLiteral("USD/JPY"), QStringLiteral("m1"));
        QSignalSpy failed(window->workspaces(), &MainWindowWorkspaces::saveFailed);
        for (int attempt = 0; attempt < 2; ++attempt)
            QVERIFY(!window->workspaces()->saveWorkspace(QString(), false));
        QCOMPARE(failed.count(), 2);
        // A failed save is no save: the autosave clock still knows the last good one.
        QCOMPARE(saver->lastSaved(), lastSaved);
        QCOMPARE(files(folder), QStringList{".tmp"} + before);
        QVERIFY(files(folder + "/backup").isEmpty());
        window->form()->actionWorkspaceRevert->trigger();
        QCOMPARE(documentKinds(window->workspace()), QStringList{"chart EUR/USD H1"});
    }

    void firstStartCreatesTheDefaultWorkspace()
    {
        QSignalSpy saved(window->workspaces()->autosaver(), &Autosaver::save);
        window->workspaces()->delayedInitialize();
        MainWindowWorkspaces *workspaces = window->workspaces();
        QCOMPARE(workspaces->model()->activeWorkspaceName(), MainWindowWorkspaces::defaultWorkspaceName());
        QCOMPARE(documentKinds(window->workspace()),
                 (QStringList{"chart EUR/USD H1", "chart EUR/USD m5", "chart EUR/USD m15"}));
        // Tiled: side by side, none over another.
        const QList<WorkspacePane *> panes = window->workspace()->paneList();
        for (int i = 0; i < panes.size(); ++i) {
            QCOMPARE(qobject_cast<QTAChartChart *>(panes.at(i)->widget())->linkSymbol()->channel(), 1);
            for (int j = i + 1; j < panes.size(); ++j)
                QVERIFY(!panes.at(i)->geometry().intersects(panes.at(j)->geometry()));
        }
        QCOMPARE(window->toolBars()->workspaceButton()->text(), MainWindowWorkspaces::defaultWorkspaceName());
        QVERIFY(window->windowTitle().startsWith(MainWindowWorkspaces::defaultWorkspaceName()));
        QCOMPARE(window->form()->actionWorkspaceRevert->text(), QStringLiteral("Revert \"Default\""));
        // Saved on the next pass of the event loop.
        QVERIFY(saved.count() || saved.wait());
        QCOMPARE(files(root + "/Default"), (QStringList{"001eurusd-H1.chart", "002eurusd-m5.chart",
                                                        "003eurusd-m15.chart", "backup", "screenshot.png"}));
        QVERIFY(workspaces->autosaver()->isEnabled() == VantorelApplication::instance()->globalSettings()->autosave());
    }

    void startUpChoice_data()
    {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("last");
        QTest::addColumn<bool>("restore");
        QTest::addColumn<QString>("active");
        QTest::addColumn<int>("charts");
        QTest::newRow("last restored") << QStringList{"Alpha", "Beta"} << "Beta" << true << "Beta" << 0;
        QTest::newRow("restore off") << QStringList{"beta", "Alpha"} << "beta" << false << "Alpha" << 0;
        QTest::newRow("last deleted") << QStringList{"Alpha"} << "Gone" << true << "Gone" << 3;
        QTest::newRow("last unusable") << QStringList{"Alpha"} << "a:b??c" << true << "a_b_c" << 3;
        QTest::newRow("last empty") << QStringList{"Beta", "alpha"} << "" << true << "alpha" << 0;
    }
    void startUpChoice()
    {
        QFETCH(QStringList, existing);
        QFETCH(QString, last);
        QFETCH(bool, restore);
        QFETCH(QString, active);
        QFETCH(int, charts);
        for (const QString &name : existing)
            QVERIFY(QDir(root).mkdir(name));
        QSettings(configFile(), QSettings::IniFormat).setValue(QStringLiteral("workspace/last"), last);
        VantorelSettings *settings = VantorelApplication::instance()->globalSettings();
        const bool previous = settings->autoloadWorkspace();
        settings->setAutoloadWorkspace(restore);
        window->workspaces()->openStartupWorkspace();
        settings->setAutoloadWorkspace(previous);
        QCOMPARE(window->workspaces()->model()->activeWorkspaceName(), active);
        QCOMPARE(window->workspace()->paneList().size(), charts);
    }

    void switchingSavesAndReads()
    {
        const QString a = root + "/A", b = root + "/B";
        activate(QStringLiteral("B"));
        window->newWatchList();
        window->workspaces()->saveWorkspace();
        activate(QStringLiteral("A"));
        QVERIFY(window->workspace()->paneList().isEmpty());
        window->charts()->createChart(QStringLiteral("AUD/USD"), QStringLiteral("D1"));
        window->workspaces()->switchToWorkspace(b);
        QCOMPARE(window->workspaces()->model()->activeWorkspaceName(), QStringLiteral("B"));
        QCOMPARE(documentKinds(window->workspace()), QStringList{"watchlist"});
        QVERIFY(files(a).contains("001audusd-D1.chart"));

        // Next and previous follow the model's rows once it has read the root.
        WorkspaceModel *model = window->workspaces()->model();
        QSignalSpy loaded(model, &QFileSystemModel::directoryLoaded);
        while (model->rowCount(model->rootIndex()) < 2)
            QVERIFY(loaded.wait(5000));
        model->sort(0);
        window->form()->actionWorkspaceNext->trigger();
        QCOMPARE(model->activeWorkspaceName(), QStringLiteral("A"));
        QCOMPARE(documentKinds(window->workspace()), QStringList{"chart AUD/USD D1"});
        window->form()->actionWorkspacePrevious->trigger();
        QCOMPARE(model->activeWorkspaceName(), QStringLiteral("B"));
    }

    void workspaceMenuListsTheWorkspaces()
    {
        activate(QStringLiteral("Beta"));
        QVERIFY(QDir(root).mkdir("alpha"));
        QMenu *menu = window->form()->menuWorkspaces;
        emit menu->aboutToShow();
        QStringList texts;
        QAction *alpha = nullptr;
        for (QAction *action : menu->actions()) {
            if (action->isSeparator()) {
                texts << "-";
                continue;
            }
            texts << action->text().remove('&') + (action->isChecked() ? "*" : "");
            if (action->text().remove('&') == "alpha")
                alpha = action;
        }
        QCOMPARE(texts, (QStringList{"Select Previous Workspace", "Select Next Workspace", "-", "alpha", "Beta*", "-",
                                     "Revert \"Beta\"", "New Workspace...", "Manage Workspaces..."}));
        QVERIFY(alpha);
        alpha->trigger();
        QCOMPARE(window->workspaces()->model()->activeWorkspaceName(), QStringLiteral("alpha"));
    }

    void saveAsMakesANewActiveWorkspace()
    {
        activate(QStringLiteral("Desk"));
        window->charts()->createChart(QStringLiteral("EUR/USD"), QStringLiteral("H4"));
        window->workspaces()->saveWorkspaceAs(QStringLiteral("Evening"));
        QCOMPARE(window->workspaces()->model()->activeWorkspaceName(), QStringLiteral("Evening"));
        QVERIFY(files(root + "/Evening").contains("001eurusd-H4.chart"));
        QCOMPARE(documentKinds(window->workspace()), QStringList{"chart EUR/USD H4"});
    }

    void newWithAnExistingNameAsksFirst_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("kept") << false;
        QTest::newRow("replaced") << true;
    }
    void newWithAnExistingNameAsksFirst()
    {
        QFETCH(bool, answer);
        activate(QStringLiteral("Evening"));
        window->charts()->createChart(QStringLiteral("GBP/USD"), QStringLiteral("D1"));
        QVERIFY(window->workspaces()->saveWorkspace(QString(), false));
        activate(QStringLiteral("Desk"));
        window->charts()->createChart(QStringLiteral("EUR/USD"), QStringLiteral("H4"));
        QStringList questions;
        window->workspaces()->setConfirm([&](const QString &question) {
            questions << question;
            return answer;
        });
        window->form()->actionWorkspaceNew->trigger();
        auto *dialog = window->findChild<WorkspaceSaveDialog *>();
        QVERIFY(dialog);
        QCOMPARE(dialog->name(), QStringLiteral("Desk"));
        dialog->setName(QStringLiteral("Evening"));
        dialog->accept();
        QCOMPARE(questions.size(), 1);
        const QStringList evening = files(root + "/Evening");
        QCOMPARE(evening.contains("001eurusd-H4.chart"), answer);
        QCOMPARE(evening.contains("001gbpusd-D1.chart"), !answer);
        QCOMPARE(window->workspaces()->model()->activeWorkspaceName(), answer ? QStringLiteral("Evening")
                                                                             : QStringLiteral("Desk"));
    }

    void importSavesTheActiveWorkspaceFirst()
    {
        const QString source = dataDir("exports") + "/Shared";
        QDir().mkpath(source);
        {
            QSettings chart(source + "/001usdchf-m15.chart", QSettings::IniFormat);
            chart.setValue("chart/symbol", "USD/CHF");
            chart.setValue("chart/interval", "m15");
        }
        const QString archive = dataDir("exports") + "/Shared.workspace";
        QCOMPARE(exportWorkspaceArchive(source, archive), 0);

        activate(QStringLiteral("Desk"));
        window->charts()->createChart(QStringLiteral("EUR/USD"), QStringLiteral("H4"));
        window->workspaces()->setFileChooser([archive](bool, const QString &) { return archive; });
        window->form()->actionImport_Workspace->trigger();
        QCOMPARE(window->workspaces()->model()->activeWorkspaceName(), QStringLiteral("Shared"));
        QCOMPARE(documentKinds(window->workspace()), QStringList{"chart USD/CHF m15"});
        QVERIFY(files(root + "/Desk").contains("001eurusd-H4.chart"));

        // Exported again from the window: the archive holds the chart on screen.
        const QString copy = dataDir("exports") + "/again.workspace";
        window->workspaces()->setFileChooser([copy](bool, const QString &) { return copy; });
        window->form()->actionExport_Workspace->trigger();
        QVERIFY(QFile::exists(copy));
    }

    void autosaverFollowsTheSettings()
    {
        VantorelSettings *settings = VantorelApplication::instance()->globalSettings();
        const bool autosave = settings->autosave();
        const int interval = settings->saveInterval();
        Autosaver *saver = window->workspaces()->autosaver();
        settings->setAutosave(!autosave);
        const bool followed = saver->isEnabled() == !autosave;
        settings->setSaveInterval(interval == 3 ? 4 : 3);
        const int minutes = saver->interval();
        settings->setAutosave(autosave);
        settings->setSaveInterval(interval);
        QVERIFY(followed);
        QCOMPARE(minutes, interval == 3 ? 4 : 3);
        QCOMPARE(saver->isEnabled(), autosave);
    }

    void windowSettingsSurviveARestart()
    {
        QCOMPARE(window->form()->actionMarkets->isChecked(), true);
        QVERIFY(window->quotesPane()->isVisible());
        activate(QStringLiteral("Desk"));
        window->form()->actionMarkets->setChecked(false);
        window->form()->actionTables->setChecked(true);
        window->form()->actionLayoutLock->setChecked(true);
        window->resize(1000, 700);
        window->close();
        window = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QSettings config(configFile(), QSettings::IniFormat);
        QCOMPARE(config.value("widgets/markets").toBool(), false);
        QCOMPARE(config.value("widgets/tables").toBool(), true);
        QCOMPARE(config.value("widgets/layout/locked").toBool(), true);
        QCOMPARE(config.value("workspace/last").toString(), QStringLiteral("Desk"));
        QVERIFY(!config.value("window/geometry").toByteArray().isEmpty());

        window = new VantorelMainWindow(nullptr);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(!window->form()->actionMarkets->isChecked());
        QVERIFY(!window->quotesPane()->isVisible());
        QVERIFY(window->form()->actionTables->isChecked());
        QVERIFY(window->form()->actionLayoutLock->isChecked());
        QCOMPARE(window->size(), QSize(1000, 700));
    }
};

VANTOREL_TEST_CLASS(tst_MainWindowWorkspaces)
#include "tst_MainWindowWorkspaces.moc"

/*
 * Drives the initialised application singleton with Qt Test and checks that the parts sharing its
 * price alert model see the same data. A new main window is built for each test function and
 * deleted after it, while the model stays alive throughout. Tests append rows through the model or
 * through the charts' alert service, then look at the model, the window's table or the status bar.
 * Rows beyond the count noted at the start are removed after each test.
 */
#include "common/TestMain.h"

#include "app/MainWindowCharts.h"
#include "app/VantorelApplication.h"
#include "app/VantorelMainWindow.h"
#include "app/VantorelMainWindowForm.h"
#include "chart/IndicatorPlot.h"
#include "chartwindow/ChartAlertService.h"
#include "chartwindow/ChartStudyFactory.h"
#include "chartwindow/ChartStudyRecord.h"
#include "chartwindow/PriceAlertItem.h"
#include "chartwindow/PriceAlertModel.h"
#include "chartwindow/PriceAlertProxyModel.h"
#include "chartwindow/PriceAlertTableWidget.h"
#include "chartwindow/QTAChartChart.h"
#include "marketdata/PriceHistoryMediator.h"
#include "shell/Folders.h"
#include "shell/TabWidget.h"

#include <QAction>
#include <QStatusBar>
#include <QTest>

#include <memory>

// The price alerts and the chart overlays as the application wires them: one alert list
// stored in alarms.ini, the Alarms pane of every window, the charts' alarm command and overlay
// actions, and the message of a fired alert. It initialises the application, so it runs after
// tst_VantorelApplication, which checks the state before initialise (classes run in file order).
class tst_VantorelPriceAlerts : public QObject
{
    Q_OBJECT

private slots:
    // The row count is taken after the model reports that it has loaded. Stored alerts arriving
    // later would otherwise be counted as test rows, and cleanup() would remove them.
    void initTestCase()
    {
        VantorelApplication::instance()->initialise();
        model = VantorelApplication::priceAlertModel();
        QVERIFY(model);
        QTRY_VERIFY(model->isLoaded());
        initialRows = model->rowCount();
    }

    void init()
    {
        window = new VantorelMainWindow(nullptr);
        window->resize(1200, 800);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }

    // Runs after a failed test too. Rows are removed from the end, which relies on new alerts
    // being appended after the ones that were there at the start.
    void cleanup()
    {
        delete window;
        // Objects released with deleteLater() wait for an event loop. Sending their delete events
        // here destroys them before the next test builds its window.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The alert list is the process's: leave it as it was found.
        while (model->rowCount() > initialRows)
            model->removeAlarm(model->index(model->rowCount() - 1, 0));
    }

    // Compares pointers, not contents: a second model holding equal rows would still fail here.
    void oneListInTheUserDataFolder()
    {
        auto *app = VantorelApplication::instance();
        QCOMPARE(model->parent(), app);
        QCOMPARE(model->filePath(), configFile(QStringLiteral("alarms.ini")));
        QVERIFY(model->filePath().startsWith(dataDir()));
        const OverlayServices &overlays = app->services().overlays;
        QCOMPARE(overlays.alerts, model);
        QCOMPARE(overlays.orders, app->ordersMediator());
        QCOMPARE(overlays.positions, app->positionsMediator());
        QVERIFY(overlays.closedTrades);
        QVERIFY(overlays.dailyBars);
        QVERIFY(overlays.session);
        QVERIFY(app->services().charts.alerts);
    }

    // The table is found through the tab's label, so the label "Alarms" is part of what is
    // checked. The proxy has to show the new row as soon as addAlarm() returns, as no events are
    // processed in between.
    void alarmsPaneShowsTheList()
    {
        TabWidget *tabs = window->bottomTabs();
        PriceAlertTableWidget *table = nullptr;
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == QLatin1String("Alarms"))
                table = tabs->widget(i)->findChild<PriceAlertTableWidget *>();
        QVERIFY(table);
        QCOMPARE(table->proxyModel()->sourceModel(), model);
        const int before = table->proxyModel()->rowCount();
        model->addAlarm();
        QCOMPARE(table->proxyModel()->rowCount(), before + 1);
    }

    void chartAlarmCommandAddsToTheList()
    {
        ChartAlertRequest request;
        request.symbol = fx::ChartSymbol(QStringLiteral("EUR/USD"), QStringLiteral("Haverlund"));
        request.condition = ChartAlertRequest::Below;
        request.side = ChartAlertRequest::Ask;
        request.level = 1.23456;
        // The count is taken before the command so that the new alert can be identified as the
        // last row.
        const int before = model->rowCount();
        VantorelApplication::instance()->services().charts.alerts->addAlert(request);
        QCOMPARE(model->rowCount(), before + 1);
        const QModelIndex row = model->index(model->rowCount() - 1, 0);
        QCOMPARE(row.data(PriceAlertModel::ChartSymbolRole).value<fx::ChartSymbol>(), request.symbol);
        QCOMPARE(model->index(row.row(), PriceAlertModel::ConditionColumn).data().toString(), QStringLiteral("Below"));
        QCOMPARE(model->index(row.row(), PriceAlertModel::SideColumn).data().toString(), QStringLiteral("Ask"));
        // A request has one level, and the row carries it in both columns: 1.23456 is expected in
        // Y2 and again in Y3.
        QCOMPARE(model->index(row.row(), PriceAlertModel::Y2Column).data().toDouble(), 1.23456);
        QCOMPARE(model->index(row.row(), PriceAlertModel::Y3Column).data().toDouble(), 1.23456);
        QCOMPARE(row.data(PriceAlertModel::IdRole).toByteArray().size(), 32);
    }

    // The expected names are collected in the order the actions are triggered. Comparing whole
    // lists therefore catches a missing overlay, a doubled one and a wrong order alike.
    void overlayActionsReachTheActiveChart()
    {
        Ui::VantorelMainWindow *ui = window->form();
        const QList<QPair<QAction *, QString>> actions = {{ui->actionPlotTrades, QStringLiteral("Trades Plot")},
                                                          {ui->actionPlotClosedTrades, QStringLiteral("Closed Trades Plot")},
                                                          {ui->actionPlotOrders, QStringLiteral("Orders Plot")},
                                                          {ui->actionPlotAlarms, QStringLiteral("Offer Alarm Plot")},
                                                          {ui->actionPlotPivotPoints, QStringLiteral("PIVOTS")}};
        // Nothing to put them on yet.
        for (const auto &entry : actions)
            QVERIFY2(!entry.first->isEnabled(), qPrintable(entry.second));
        // The new chart becomes the active one, which is what enables the actions and receives the
        // overlays.
        ui->actionNewChart->trigger();
        QTAChartChart *chart = window->charts()->activeChart();
        QVERIFY(chart);
        QStringList expected;
        for (const auto &entry : actions) {
            QVERIFY2(entry.first->isEnabled(), qPrintable(entry.second));
            entry.first->trigger();
            expected << entry.second;
        }
        QStringList names;
        for (IndicatorPlot *overlay : chart->overlayIndicators())
            names << overlay->name();
        QCOMPARE(names, expected);
    }

    // Each study name is also the row name, so a failure report says which overlay could not be
    // created.
    void chartFilesBringTheOverlaysBack_data()
    {
        QTest::addColumn<QString>("name");
        for (const char *name : {"Trades Plot", "Closed Trades Plot", "Orders Plot", "Offer Alarm Plot", "PIVOTS"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    // Creates the study from a record holding just a name and a type, without a chart or window.
    // The caller owns the result of create(), hence the unique_ptr.
    void chartFilesBringTheOverlaysBack()
    {
        QFETCH(QString, name);
        ChartStudyRecord record;
        record.name = name;
        record.type = QStringLiteral("b");
        std::unique_ptr<IndicatorPlot> study(VantorelApplication::instance()->services().chartStudies->create(record));
        QVERIFY(study);
        QCOMPARE(study->name(), name);
        QVERIFY(study->flags() & 0x1);
    }

    // The alert waits for a price above 150.5. Both the bid of 150.6 and the ask of 150.62 are
    // over it, so the single update fires it whichever side is watched.
    void firedAlertShowsItsTextInEveryWindow()
    {
        auto *second = new VantorelMainWindow(nullptr);
        // Deletes the second window even when a comparison below fails and returns early.
        // cleanup() knows just the first window.
        QScopedPointer<VantorelMainWindow> secondOwner(second);
        auto *item = new PriceAlertItem;
        item->id = newPriceAlertId();
        item->chartSymbol = fx::ChartSymbol(QStringLiteral("EUR/JPY"), QStringLiteral("Haverlund"));
        item->condition = 0;
        item->y1 = 3;
        item->y2 = 150.5;
        item->comment = QStringLiteral("take profit");
        model->addAlarm(item);
        hvdata::marketdata::PriceUpdate update;
        update.symbol = QStringLiteral("EUR/JPY");
        update.bid = 150.6;
        update.ask = 150.62;
        // The first argument must equal the second part of the item's chart symbol, and
        // update.symbol the first part, for the price to belong to this alert.
        emit VantorelApplication::instance()->priceHistoryMediator()->priceUpdated(QStringLiteral("Haverlund"), update);
        const QString text = QStringLiteral("EUR/JPY ABOVE 150.5 : take profit");
        // Polls while events are processed, so the message may arrive some time after the signal.
        QTRY_COMPARE(window->statusBar()->currentMessage(), text);
        QTRY_COMPARE(second->statusBar()->currentMessage(), text);
    }

private:
    VantorelMainWindow *window = nullptr;
    // Owned by the application, which is its parent; never deleted here.
    PriceAlertModel *model = nullptr;
    int initialRows = 0;
};

VANTOREL_TEST_CLASS(tst_VantorelPriceAlerts)
#include "tst_VantorelPriceAlerts.moc"

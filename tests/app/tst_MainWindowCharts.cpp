/*
 * Drives a real main window through its menu actions, slots and chart controller, then inspects
 * the charts that result. Commands act on the active chart, so tests usually trigger the new chart
 * action first and fetch that chart before going on. When a watch list becomes active there is no
 * active chart, and commands must leave the existing charts alone. Every test gets a fresh window
 * from init(), and cleanup() destroys it along with objects waiting for deferred deletion.
 */
#include "common/TestMain.h"

#include "app/MainWindowCharts.h"
#include "app/MainWindowToolBars.h"
#include "app/VantorelApplication.h"
#include "app/VantorelMainWindow.h"
#include "app/VantorelMainWindowForm.h"
#include "app/WorkspacePane.h"
#include "app/WorkspaceWidget.h"
#include "chart/IndicatorPlot.h"
#include "chart/MacdPlot.h"
#include "chartwindow/ChartFile.h"
#include "chartwindow/ChartOutlinerWidget.h"
#include "chartwindow/QTAChartChart.h"
#include "chartwindow/QtaChartDataWindow.h"
#include "chartwindow/QtaChartItemModel.h"
#include "marketdata/CandleStream.h"
#include "shell/Folders.h"
#include "shell/LinkSymbol.h"
#include "studies/IndicatorAttributes.h"
#include "studies/IndicatorParameterDialog.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QActionGroup>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

// The main window's chart commands: new charts, chart types, intervals, studies, templates,
// the data window and the outliner on the active chart.
class tst_MainWindowCharts : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before every test function and every data row, so no charts or panes
    // carry over.
    void init()
    {
        window = new VantorelMainWindow(nullptr);
        window->resize(1200, 800);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        ui = window->form();
    }

    void cleanup()
    {
        delete window;
        // Objects released with deleteLater() would otherwise outlive their window and reach into
        // the next test. Naming the event type sends these deletions at once, without a running
        // event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void newChart()
    {
        // A fresh window has no active chart, so the chart commands start disabled.
        QVERIFY(!ui->actionChartEdit->isEnabled());
        QVERIFY(!ui->actionCandlestick_Chart->isEnabled());
        ui->actionNewChart->trigger();
        QTAChartChart *chart = window->charts()->activeChart();
        QVERIFY(chart);
        // "[*]" is Qt's placeholder for the modified mark; windowTitle() returns it unreplaced, so
        // it belongs in the expected text.
        QCOMPARE(chart->windowTitle(), QStringLiteral("EUR/USD, m5 Bid, Haverlund[*]"));
        QCOMPARE(chart->dataFeed(), QStringLiteral("Haverlund"));
        QVERIFY(chart->isVisible());
        // The chart commands follow the active chart.
        QVERIFY(ui->actionChartEdit->isEnabled());
        QVERIFY(ui->actionCandlestick_Chart->isEnabled());
        for (QAction *interval : ui->menuInterval->actions())
            QVERIFY(interval->isEnabled());
    }

    void chartCommandsReachTheActiveChart()
    {
        ui->actionNewChart->trigger();
        QTAChartChart *chart = window->charts()->activeChart();
        ui->actionHeikinAshi_Chart->trigger();
        QCOMPARE(chart->chartType(), Vantorel::HeikinAshi);
        ui->actionOHLC_Chart->trigger();
        QCOMPARE(chart->chartType(), Vantorel::OHLC);
        QAction *h4 = nullptr;
        // The entry is found by its data and not by its visible text. The block below runs only if
        // there is an H4 entry; the D1 call after it checks the slot directly.
        for (QAction *action : window->intervalGroup()->actions())
            if (action->data().toString() == QLatin1String("H4"))
                h4 = action;
        if (h4) {
            h4->trigger();
            QCOMPARE(chart->interval(), QStringLiteral("H4"));
        }
        window->slotReplaceActiveChartInterval(QStringLiteral("D1"));
        QCOMPARE(chart->interval(), QStringLiteral("D1"));
        window->slotReplaceActiveChartInstrument(QStringLiteral("USD/JPY"));
        QCOMPARE(chart->symbol(), QStringLiteral("USD/JPY"));
        ui->actionMACD->trigger();
        ui->actionMoving_Average->trigger();
        // The two studies land in different places: MACD gets a pane of its own, while the moving
        // average is drawn over the prices.
        QCOMPARE(chart->indicatorPanes().size(), 1);
        QCOMPARE(chart->indicatorPanes().first()->name(), QStringLiteral("MACD"));
        QCOMPARE(chart->overlayIndicators().size(), 1);
    }

    void chartCommandsNeedAChart()
    {
        ui->actionNewChart->trigger();
        // Fetched now because activeChart() returns null once the watch list is active, although
        // the chart still exists.
        QTAChartChart *chart = window->charts()->activeChart();
        ui->actionNew_Watch_List->trigger();
        QVERIFY(!window->charts()->activeChart());
        QVERIFY(!ui->actionCandlestick_Chart->isEnabled());
        window->slotReplaceActiveChartInterval(QStringLiteral("H1"));
        // Still the interval the chart was created with, so the H1 request was dropped and not
        // applied to the last used chart.
        QCOMPARE(chart->interval(), QStringLiteral("m5"));
        ui->actionMACD->trigger();
        QVERIFY(chart->indicatorPanes().isEmpty());
    }

    void newChartsForSymbols()
    {
        // Counted relative to the start, so the test does not depend on which panes a new window
        // opens with.
        const int before = window->workspace()->mdiArea()->subWindowList().size();
        window->slotNewChartSubWindow({});
        QCOMPARE(window->workspace()->mdiArea()->subWindowList().size(), before);
        window->slotNewChartSubWindow({QStringLiteral("EUR/USD"), QStringLiteral("GBP/USD"), QStringLiteral("USD/JPY")});
        const QList<QMdiSubWindow *> panes = window->workspace()->mdiArea()->subWindowList();
        QCOMPARE(panes.size(), before + 3);
        // The list is in creation order by default, so its last entry is the chart for the last
        // symbol passed.
        auto *last = qobject_cast<QTAChartChart *>(panes.last()->widget());
        QVERIFY(last);
        QCOMPARE(last->symbol(), QStringLiteral("USD/JPY"));
        QCOMPARE(last->interval(), QStringLiteral("m5"));
        QCOMPARE(last->linkSymbol()->channel(), 0);
    }

    void chartsOfAWindowAreLinked()
    {
        QTAChartChart *a = window->charts()->createChart(QStringLiteral("EUR/USD"), QString(), 2, 1);
        QTAChartChart *b = window->charts()->createChart(QStringLiteral("GBP/USD"), QStringLiteral("H1"), 2, 1);
        // Linking works both ways: the symbol travels from the first chart to the second, then the
        // interval travels back from the second to the first.
        a->setSymbol(QStringLiteral("USD/JPY"));
        QCOMPARE(b->symbol(), QStringLiteral("USD/JPY"));
        b->setInterval(QStringLiteral("D1"));
        QCOMPARE(a->interval(), QStringLiteral("D1"));
        // A second main window is not linked.
        VantorelMainWindow other(nullptr);
        QTAChartChart *c = other.charts()->createChart(QStringLiteral("EUR/USD"), QString(), 2, 1);
        // This chart was created with the same last two arguments, yet it keeps EUR/USD, so links
        // end at the window.
        a->setSymbol(QStringLiteral("GBP/USD"));
        QCOMPARE(c->symbol(), QStringLiteral("EUR/USD"));
    }

    void themeChangeRestylesCharts()
    {
        ui->actionNewChart->trigger();
        QTAChartChart *chart = window->charts()->activeChart();
        auto *app = VantorelApplication::instance();
        // Picks a scheme that differs from the current one: 4 becomes 5, anything else becomes 4.
        // With an equal id the check would pass without any restyling.
        const int other = chart->colorScheme().id() == 4 ? 5 : 4;
        app->setColorScheme(ColorScheme(other));
        QCOMPARE(chart->colorScheme().id(), other);
    }

    void templates()
    {
        ui->actionNewChart->trigger();
        QTAChartChart *source = window->charts()->activeChart();
        source->addIndicator(new MacdPlot);
        source->addIndicator(new MacdPlot);
        source->setShowLegend(true);
        // The file's base name, "Two MACD", is the text that the menu entry must show.
        const QString path = dataDir(QStringLiteral("templates")) + QStringLiteral("/Two MACD.ini");
        QVERIFY(ChartFile::writeTemplateFile(source, path));
        // Emitting the signal by hand refills the menu from the template folder without opening
        // it.
        ui->menuStudyTemplate->aboutToShow();
        QAction *entry = nullptr;
        for (QAction *action : ui->menuStudyTemplate->actions())
            if (action->text().remove(QLatin1Char('&')) == QLatin1String("Two MACD"))
                entry = action;
        QVERIFY(entry);
        QVERIFY2(entry->text().contains(QLatin1Char('&')), qPrintable(entry->text()));
        QCOMPARE(entry->data().toString(), QFileInfo(path).absoluteFilePath());
        // Refilling the menu must not drop its fixed save entry.
        QVERIFY(ui->menuStudyTemplate->actions().contains(ui->actionSave_Template));

        window->slotNewChartSubWindow({QStringLiteral("GBP/USD")});
        QTAChartChart *target = window->charts()->activeChart();
        QVERIFY(target != source);
        target->addIndicator(new MacdPlot);
        target->addIndicator(new MacdPlot);
        // Three panes against the template's two: applying it must replace them and leave 2.
        // Adding would give 5, and keeping the old ones would give 3.
        target->addIndicator(new MacdPlot);
        entry->trigger();
        QCOMPARE(target->indicatorPanes().size(), 2);
        QVERIFY(target->showLegend());
    }

    void taLibStudiesLandWhereTheyBelong_data()
    {
        // Each row names a function and says whether its study belongs over the prices or in a
        // separate pane.
        QTest::addColumn<QString>("function");
        QTest::addColumn<bool>("overPrices");
        QTest::newRow("moving average") << "SMA" << true;
        QTest::newRow("oscillator") << "RSI" << false;
        QTest::newRow("candlestick pattern") << "CDLENGULFING" << true;
    }

    void taLibStudiesLandWhereTheyBelong()
    {
        QFETCH(QString, function);
        QFETCH(bool, overPrices);
        ui->actionNewChart->trigger();
        QTAChartChart *chart = window->charts()->activeChart();
        IndicatorPlot *study = window->charts()->attachFunctionByName(function, new hvta::IndicatorAttributes);
        QVERIFY(study);
        // Both lists are checked, so a study must be in exactly one of them: SMA among the
        // overlays, RSI among the panes.
        QCOMPARE(chart->overlayIndicators().contains(study), overPrices);
        QCOMPARE(chart->indicatorPanes().contains(study), !overPrices);
    }

    void insertStudyAttachesToTheActiveChart()
    {
        ui->actionNewChart->trigger();
        QTAChartChart *chart = window->charts()->activeChart();
        QVERIFY(ui->actionInsert_Study->isEnabled());
        // The dialog does not block, so it can be looked up among the window's children right
        // after this call. The study is attached once Ok is clicked.
        window->charts()->indicatorParameters(QStringLiteral("MACD"));
        auto *dialog = window->findChild<IndicatorParameterDialog *>();
        QVERIFY(dialog);
        auto *buttons = dialog->findChild<QDialogButtonBox *>();
        QVERIFY(buttons);
        buttons->button(QDialogButtonBox::Ok)->click();
        QCOMPARE(chart->indicatorPanes().size(), 1);
        QCOMPARE(chart->indicatorPanes().first()->name(), QStringLiteral("MACD"));
        // Without a chart nothing is attached.
        ui->actionNew_Watch_List->trigger();
        QVERIFY(!window->charts()->attachFunctionByName(QStringLiteral("RSI"), nullptr));
    }

    void dataWindowAndOutliner()
    {
        ui->actionNewChart->trigger();
        QTAChartChart *chart = window->charts()->activeChart();
        ui->actionShowDataWindow->trigger();
        // A guarded pointer, so the deletion of the window can be observed further down.
        QPointer<QtaChartDataWindow> data = window->charts()->dataWindow();
        QVERIFY(data);
        QVERIFY(data->isVisible());
        // The check mark is read after this signal, as a user would see it on opening the menu.
        ui->menuWindow->aboutToShow();
        QVERIFY(ui->actionShowDataWindow->isChecked());
        ui->actionShowDataWindow->trigger();
        // The controller forgets the window at once, while the object itself may go later, so the
        // guard is polled.
        QVERIFY(!window->charts()->dataWindow());
        QTRY_VERIFY(!data);

        ui->actionShowOutliner->trigger();
        ChartOutlinerWidget *outliner = window->charts()->outliner();
        QVERIFY(outliner);
        QTRY_COMPARE(outliner->model()->chart(), chart);
        // Another chart becomes active: the outliner follows it.
        window->slotNewChartSubWindow({QStringLiteral("GBP/USD")});
        QTAChartChart *second = window->charts()->activeChart();
        QTRY_COMPARE(outliner->model()->chart(), second);
        // A watch list becomes active: the outliner keeps its chart.
        ui->actionNew_Watch_List->trigger();
        // Polling would succeed at once here, as the value should not change. Pending events are
        // handled first so that a wrong switch has time to happen.
        QCoreApplication::processEvents();
        QCOMPARE(outliner->model()->chart(), second);
    }

    // Moving the main window takes the data window along: it keeps its offset from the MDI area.
    void dataWindowFollowsTheMainWindow()
    {
        ui->actionNewChart->trigger();
        ui->actionShowDataWindow->trigger();
        QtaChartDataWindow *data = window->charts()->dataWindow();
        QVERIFY(data);
        QVERIFY(QTest::qWaitForWindowExposed(data));
        // Measured in screen coordinates from the workspace's top left corner, because the data
        // window is positioned on its own.
        auto offset = [this, data] {
            return data->pos() - window->workspace()->mapToGlobal(QPoint(0, 0));
        };
        // The data window sits its own width to the right and its own height below that corner: a
        // size of 200 by 300 gives the offset (200, 300).
        const QPoint expected(data->width(), data->height());
        QCOMPARE(offset(), expected);
        const QPoint start = window->pos();
        // Both steps begin at the same start, since the loop moves the window back each time. They
        // cover a move right and down and a move left and down.
        for (const QPoint &step : {QPoint(120, 70), QPoint(-40, 25)}) {
            window->move(window->pos() + step);
            // A window system may apply moves late, so positions are polled. The main window has
            // to arrive before the offset means anything.
            QTRY_COMPARE(window->pos(), start + step);
            QTRY_COMPARE(offset(), expected);
            QCOMPARE(data->size().width(), expected.x());
            window->move(start);
            QTRY_COMPARE(window->pos(), start);
        }
        QTRY_COMPARE(offset(), expected);
    }

private:
    // Has no parent, so cleanup() must delete it. The form pointer below is borrowed from this
    // window and is valid only while it lives.
    VantorelMainWindow *window = nullptr;
    Ui::VantorelMainWindow *ui = nullptr;
};

VANTOREL_TEST_CLASS(tst_MainWindowCharts)
#include "tst_MainWindowCharts.moc"

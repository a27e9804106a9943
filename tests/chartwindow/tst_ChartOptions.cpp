/*
 * Checks the settings a chart hands down to its panes, comparing the price pane with a study pane
 * after each change. Most tests build a chart from a local ChartFixture, change a setting through
 * the chart and read the result back from the panes. Where a change has a signal, a QSignalSpy
 * shows that a repeated value is not announced again. Actions stand in for menus and tool boxes,
 * carrying their value in a property or in their data. No state is shared between tests.
 */
#include "common/TestMain.h"

#include "ChartFixture.h"
#include "ProbeStudy.h"
#include "chart/CandlePlot.h"
#include "chart/TimeScaleDraw.h"
#include "chartwindow/ActivityIndicatorView.h"
#include "chartwindow/DataTipWidget.h"

#include <QAction>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>
#include <QToolBar>

// Display options, colour scheme, time zone and tools applied to every pane.
class tst_ChartOptions : public QObject
{
    Q_OBJECT

private slots:
    void gridGoesToEveryPaneOnce()
    {
        ChartFixture f;
        auto chart = f.makeChart();
        auto *pane = new ProbeStudy;
        chart->addIndicator(pane);
        QSignalSpy grid(chart.get(), &QTAChartChart::showGridChanged);
        QVERIFY(chart->showGrid());
        // Set on the pane itself, behind the chart's back, so that the two panes disagree before
        // the chart's setter is called.
        pane->setShowGrid(false);
        // Already on for the price pane: nothing, even though a study pane differs.
        chart->setShowGrid(true);
        QCOMPARE(grid.count(), 0);
        QVERIFY(!pane->showGrid());
        chart->setShowGrid(false);
        QCOMPARE(grid.count(), 1);
        QVERIFY(!chart->pricePane()->showGrid());
        chart->setShowLegend(true);
        QVERIFY(chart->pricePane()->showLegend());
        QVERIFY(pane->showLegend());
    }

    void watermarkIsThePricePanesOnly()
    {
        ChartFixture f;
        auto chart = f.makeChart();
        auto *pane = new ProbeStudy;
        chart->addIndicator(pane);
        QSignalSpy mark(chart.get(), &QTAChartChart::showWatermarkChanged);
        chart->setShowWatermark(true);
        // The second call repeats the current value and must stay silent, so the spy counts one
        // signal for two calls.
        chart->setShowWatermark(true);
        QCOMPARE(mark.count(), 1);
        QVERIFY(chart->pricePane()->showWatermark());
        QVERIFY(!pane->showWatermark());
    }

    void sessionBreaksOnEveryPane()
    {
        ChartFixture f;
        auto chart = f.makeChart();
        auto *pane = new ProbeStudy;
        chart->addIndicator(pane);
        QSignalSpy breaks(chart.get(), &QTAChartChart::showSessionBreaksChanged);
        chart->setShowSessionBreaks(true);
        chart->setShowSessionBreaks(true);
        QCOMPARE(breaks.count(), 1);
        QVERIFY(chart->pricePane()->showSessionBreaks());
        QVERIFY(pane->showSessionBreaks());
        // A pane added later takes the chart's setting.
        auto *later = new ProbeStudy;
        chart->addIndicator(later);
        QVERIFY(later->showSessionBreaks());
    }

    void colorSchemes()
    {
        ChartFixture f;
        int appScheme = 3;
        // The lambda captures appScheme by reference, so the later assignment of 7 is what the
        // chart reads the next time it asks. It has to be installed before makeChart, because the
        // new chart is expected to start with scheme 3.
        f.services.colorScheme = [&] { return ColorScheme(appScheme); };
        auto chart = f.makeChart();
        QCOMPARE(chart->colorScheme().id(), 3);
        QCOMPARE(chart->pricePane()->colorScheme().id(), 3);
        // The indicator is derived from the plot background rather than having a colour of its
        // own: darker(200) halves the brightness of that background. The splitter below uses the
        // same background unchanged.
        QCOMPARE(chart->activityIndicator()->color(), ColorScheme(3).color(ColorScheme::PlotBackground).darker(200));
        QCOMPARE(chart->splitter()->palette().color(QPalette::Window), ColorScheme(3).color(ColorScheme::PlotBackground));

        // A theme action carries the scheme id; one without it changes nothing.
        QAction withStyle;
        withStyle.setProperty("style", 5);
        connect(&withStyle, &QAction::triggered, chart.get(), &QTAChartChart::slotSetTheme);
        // Both actions are connected to the same slot, and this one has no "style" property, so
        // triggering it must leave scheme 3 in place.
        QAction plain;
        connect(&plain, &QAction::triggered, chart.get(), &QTAChartChart::slotSetTheme);
        plain.trigger();
        QCOMPARE(chart->colorScheme().id(), 3);
        withStyle.trigger();
        QCOMPARE(chart->colorScheme().id(), 5);
        auto *pane = new ProbeStudy;
        // Added after the switch to 5, so the pane has to pick up the chart's current scheme and
        // not the application's, which is still 3 here.
        chart->addIndicator(pane);
        QCOMPARE(pane->colorScheme().id(), 5);

        // The application's theme change (no action) applies the application's scheme.
        appScheme = 7;
        // Called directly rather than by an action, so there is no style to read. The scheme then
        // comes from the service, which now returns 7.
        chart->slotSetTheme();
        QCOMPARE(chart->colorScheme().id(), 7);
        QCOMPARE(pane->colorScheme().id(), 7);
        QCOMPARE(chart->dataTipWidget()->textColor(), ColorScheme(7).color(ColorScheme::DataTipText));
    }

    void timeZone_data()
    {
        QTest::addColumn<QByteArray>("id");
        QTest::addColumn<int>("spec");
        QTest::newRow("utc") << QByteArray("UTC") << int(Qt::UTC);
        // A named zone is not kept as a zone of its own: it ends up as Qt::UTC, and of these three
        // ids only "Local" gives Qt::LocalTime.
        QTest::newRow("other") << QByteArray("Europe/Paris") << int(Qt::UTC);
        QTest::newRow("local") << QByteArray("Local") << int(Qt::LocalTime);
    }

    void timeZone()
    {
        QFETCH(QByteArray, id);
        QFETCH(int, spec);
        ChartFixture f;
        auto chart = f.makeChart();
        auto *pane = new ProbeStudy;
        chart->addIndicator(pane);
        QAction action;
        action.setData(id);
        // The id travels as the action's data and is read when the action fires. The chart is the
        // context object, so the connection ends with it.
        connect(&action, &QAction::triggered, chart.get(), [&] { chart->applyTimeZoneId(action.data().toByteArray()); });
        action.trigger();
        QCOMPARE(int(chart->pricePane()->timeSpec()), spec);
        QCOMPARE(int(pane->timeSpec()), spec);
        QCOMPARE(chart->dataTipData(0).timeSpec(), Qt::TimeSpec(spec));
    }

    void toolsGoToEveryPane()
    {
        ChartFixture f;
        auto chart = f.makeChart();
        QSignalSpy band(chart.get(), &QTAChartChart::rubberBandChanged);
        QAction notANumber;
        // The text "x" does not convert to a number, so the chart must be on DrawingTool and emit
        // no rubberBandChanged.
        notANumber.setData(QStringLiteral("x"));
        chart->slotSelectedToolBoxAction(&notANumber);
        QCOMPARE(chart->chartTool(), int(Vantorel::DrawingTool));
        QCOMPARE(band.count(), 0);
        QAction hand;
        hand.setData(int(Vantorel::HandTool));
        // The tool number is the action's data, while its rubber band is a separate dynamic
        // property. One selection applies both.
        hand.setProperty("rubberBand", 103);
        chart->slotSelectedToolBoxAction(&hand);
        QCOMPARE(chart->chartTool(), int(Vantorel::HandTool));
        QCOMPARE(chart->rubberBand(), 103);
        QCOMPARE(band.count(), 1);
        QCOMPARE(band.first().first().toInt(), 103);
    }

    void chartTypeIsThePricePanes()
    {
        ChartFixture f;
        auto chart = f.makeChart();
        chart->setChartType(Vantorel::HeikinAshi);
        QCOMPARE(chart->chartType(), Vantorel::HeikinAshi);
        QCOMPARE(chart->pricePane()->chartType(), int(Vantorel::HeikinAshi));
    }

    void windowActiveSignal()
    {
        ChartFixture f;
        auto chart = f.makeChart();
        QSignalSpy active(chart.get(), &QTAChartChart::windowIsActive);
        // Invoked by name, so the compiler does not check the call. invokeMethod returns false
        // when no slot matches the name and argument types, which makes QVERIFY catch a renamed
        // slot.
        QVERIFY(QMetaObject::invokeMethod(chart.get(), "slotWindowStateChanged",
                                          Q_ARG(Qt::WindowStates, Qt::WindowNoState),
                                          Q_ARG(Qt::WindowStates, Qt::WindowActive)));
        QCOMPARE(active.count(), 1);
        // Passing WindowActive does not activate the window, so the signal's value is compared
        // with the state the window really has.
        QCOMPARE(active.first().first().toBool(), chart->windowState().testFlag(Qt::WindowActive));
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the moc output must be included after it
// for the meta-object code to be compiled.
VANTOREL_TEST_CLASS(tst_ChartOptions)
#include "tst_ChartOptions.moc"

/*
 * Checks one chart at a time, from its bare state after construction to its look after loading,
 * through its own accessors. Each slot that needs a chart makes its own ChartFixture first, so no
 * state passes between slots and the chart is destroyed before the fixture that made it. The
 * fixture's handler records the history requests the chart sends, and answer() plays the feed by
 * handing bars back. Window activation, fades and zooming finish in the event loop, so those slots
 * wait with qWaitFor or QTRY calls before or while they compare.
 */
#include "common/TestMain.h"

#include "ChartFixture.h"
#include "chart/CandlePlot.h"
#include <qwt_plot_canvas.h>
#include "chart/MacdPlot.h"
#include "chartwindow/ActivityIndicatorView.h"
#include "shell/LinkSymbolComboBox.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>
#include <QToolBar>

// The chart document as a whole: its state after construction, the tool bar, the side
// switch, the window title and number formatting.
class tst_ChartDocument : public QObject
{
    Q_OBJECT

private slots:
    void initialState()
    {
        ChartFixture f;
        QTAChartChart chart(f.services);
        // isVisibleTo() asks whether the tool bar would show if the chart did. Plain isVisible()
        // is false for any child of a chart that is not shown, and would prove nothing here.
        QVERIFY(!chart.toolBar()->isVisibleTo(&chart));
        QVERIFY(!chart.showToolbarAction()->isChecked());
        QVERIFY(chart.bidAction()->isChecked());
        QVERIFY(!chart.askAction()->isChecked());
        QVERIFY(!chart.midAction()->isChecked());
        QCOMPARE(chart.chartTool(), int(Vantorel::DrawingTool));
        QCOMPARE(chart.rubberBand(), 0);
        QCOMPARE(chart.symbolLinkCombo()->currentIndex(), 0);
        QCOMPARE(chart.intervalLinkCombo()->currentIndex(), 0);
        QVERIFY(chart.indicatorPanes().isEmpty());
        QVERIFY(chart.overlayIndicators().isEmpty());
        // With no bars the chart counts as at its beginning but not at its end.
        QVERIFY(chart.atXBeginning());
        QVERIFY(!chart.atXEnd());
        QCOMPARE(chart.leftPos(), 0.0);
        QVERIFY(chart.candles());
        QCOMPARE(chart.candles()->size(), 0);
        QCOMPARE(chart.showDataTips(), 1);
        QVERIFY(!chart.showCountdown());
        QVERIFY(!chart.showSessionBreaks());
        QVERIFY(!chart.showStudiesTabbed());
        QCOMPARE(chart.splitter()->count(), 1);
        QCOMPARE(chart.splitter()->handleWidth(), 1);
        // Every interval of the application is offered, in order, in the combo and the group.
        QCOMPARE(chart.intervalCombo()->count(), f.services.intervals.size());
        QCOMPARE(chart.timeFrameGroup()->actions().size(), f.services.intervals.size());
        QCOMPARE(chart.timeFrameGroup()->actions().at(2)->data().toString(), QStringLiteral("H1"));
        // Nothing is asked of the feed before symbol, interval and feed are set.
        QVERIFY(f.handler.requests.isEmpty());
    }

    void newChartLoadsAndTitles()
    {
        ChartFixture f;
        auto chart = f.makeChart();
        // "[*]" is Qt's placeholder for the modified mark. windowTitle() returns it as set, so it
        // belongs in the expected text.
        QCOMPARE(chart->windowTitle(), QStringLiteral("EUR/USD, m5 Bid, Haverlund[*]"));
        QCOMPARE(chart->chartTitle(), QStringLiteral("EUR/USD, m5"));
        // Exactly one request: a chart that asked again for each setting made in makeChart() would
        // fail here.
        QCOMPARE(f.handler.requests.size(), 1);
        QCOMPARE(f.handler.requests.first().symbol, QStringLiteral("EUR/USD"));
        QCOMPARE(f.handler.requests.first().interval, QStringLiteral("m5"));
        QCOMPARE(chart->intervalCombo()->currentText(), QStringLiteral("m5"));
    }

    void ctrlKShowsTheToolbar()
    {
        ChartFixture f;
        auto chart = f.makeShownChart();
        chart->activateWindow();
        // Qt matches shortcuts only in the active window, and activation is asynchronous, so a key
        // sent before this wait could be lost.
        QVERIFY(QTest::qWaitForWindowActive(chart.get()));
        QVERIFY(!chart->toolBar()->isVisible());
        // A click on a pane gives it the focus; the key then works in the chart.
        QWidget *canvas = chart->pricePane()->canvas();
        canvas->setFocus();
        QTest::keyClick(canvas, Qt::Key_K, Qt::ControlModifier);
        QVERIFY(chart->toolBar()->isVisible());
        QVERIFY(chart->showToolbarAction()->isChecked());
        // The second press shows that the key toggles rather than only opens.
        QTest::keyClick(canvas, Qt::Key_K, Qt::ControlModifier);
        QVERIFY(!chart->toolBar()->isVisible());
    }

    void ctrlKWithTwoChartsInOneWindow()
    {
        ChartFixture f;
        QWidget window;
        auto *layout = new QHBoxLayout(&window);
        auto first = f.makeChart();
        auto second = f.makeChart();
        layout->addWidget(first.get());
        layout->addWidget(second.get());
        window.resize(1000, 400);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Both charts answer to Ctrl+K inside one window. Qt treats a shortcut that matches twice
        // as ambiguous and triggers neither, so the focus has to decide which chart takes the key.
        second->pricePane()->canvas()->setFocus();
        QTest::keyClick(second->pricePane()->canvas(), Qt::Key_K, Qt::ControlModifier);
        QVERIFY(second->toolBar()->isVisible());
        QVERIFY(!first->toolBar()->isVisible());
        // The layout made the window the parent of both charts while the smart pointers own them
        // too. Detaching them leaves one owner each.
        layout->removeWidget(first.get());
        layout->removeWidget(second.get());
        first->setParent(nullptr);
        second->setParent(nullptr);
    }

    void sideGroupIsExclusive()
    {
        ChartFixture f;
        auto chart = f.makeChart();
        // The spy starts after the chart is loaded, so it counts the switch to Ask and the switch
        // to Mid and nothing earlier: 2 in the end.
        QSignalSpy title(chart.get(), &QWidget::windowTitleChanged);
        chart->askAction()->trigger();
        QVERIFY(chart->askAction()->isChecked());
        QVERIFY(!chart->bidAction()->isChecked());
        QCOMPARE(chart->candleStream()->bidAskSide(), AskSide);
        QCOMPARE(chart->windowTitle(), QStringLiteral("EUR/USD, m5 Ask, Haverlund[*]"));
        chart->midAction()->trigger();
        QCOMPARE(chart->candleStream()->bidAskSide(), MidSide);
        // Counting over all three actions catches a side left checked as well as none checked.
        int checked = 0;
        for (QAction *a : {chart->askAction(), chart->bidAction(), chart->midAction()})
            checked += a->isChecked() ? 1 : 0;
        QCOMPARE(checked, 1);
        // A new side reloads the history on that side.
        QCOMPARE(f.handler.requests.last().side, MidSide);
        QCOMPARE(title.count(), 2);
    }

    // With decimals at -1 the size of the value picks the digits: 1.23456 gets four, 10.0 already
    // gets two, 1000.0 still gets two and 1000.5 gets one. The sign must not count: -1234.56 gets
    // one decimal like its positive twin, where a signed comparison would treat it as a small
    // number.
    void formatNumber_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("text");
        QTest::newRow("small automatic") << 1.23456 << -1 << QStringLiteral("1.2346");
        QTest::newRow("ten automatic") << 10.0 << -1 << QStringLiteral("10.00");
        QTest::newRow("thousand automatic") << 1000.0 << -1 << QStringLiteral("1,000.00");
        QTest::newRow("above thousand automatic") << 1000.5 << -1 << QStringLiteral("1,000.5");
        QTest::newRow("negative by magnitude") << -1234.56 << -1 << QStringLiteral("-1,234.6");
        QTest::newRow("negative small") << -0.123456 << -1 << QStringLiteral("-0.1235");
        QTest::newRow("fixed") << 0.123456 << 2 << QStringLiteral("0.12");
        QTest::newRow("no decimals") << 1.5 << 0 << QStringLiteral("2");
    }

    void formatNumber()
    {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(QString, text);
        // The locale is fixed to English so that the comma and the point do not depend on the
        // machine's settings.
        QCOMPARE(QTAChartChart::formatNumber(QLocale(QLocale::English), value, decimals), text);
    }

    void destroyingWithPanesDeletesThemOnce()
    {
        ChartFixture f;
        auto chart = f.makeChart();
        // A QPointer turns null when its object is deleted, so the two checks at the end show that
        // the chart took both panes with it. A second deletion would crash the test.
        QPointer<IndicatorPlot> a = new MacdPlot;
        QPointer<IndicatorPlot> b = new MacdPlot;
        chart->addIndicator(a);
        chart->addIndicator(b);
        chart.reset();
        QVERIFY(!a);
        QVERIFY(!b);
    }

    void chartMadeHiddenZoomsWhenShown()
    {
        ChartFixture f;
        // A chart in a background tab: made and fed while hidden, shown later at its size.
        auto chart = f.makeChart();
        f.answer(ChartFixture::bars(ChartFixture::baseTime(), 300));
        QCoreApplication::processEvents();
        // The size changes only after the bars are in. A range fixed for the hidden size would
        // give bars of another width at 900 pixels.
        chart->resize(900, 500);
        chart->show();
        QVERIFY(QTest::qWaitForWindowExposed(chart.get()));
        QTRY_VERIFY(qAbs(chart->candlePlot()->barWidth() - CandlePlot::DefaultBarWidth) < 0.5);
        QVERIFY(chart->atXEnd());
    }

    void showDuringAFadeOutStaysShown()
    {
        ChartFixture f;
        QTAChartChart chart(f.services);
        chart.resize(600, 400);
        chart.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chart));
        ActivityIndicatorView *tint = chart.activityIndicator();
        // Waits until nothing is running, so that the animation found after stopAnimating() is the
        // fade-out.
        QTRY_VERIFY(!tint->animation());
        tint->stopAnimating();
        QVERIFY(tint->animation());
        // A new load starts while the tint still fades out: it must end shown.
        tint->startAnimating();
        // If the end of the interrupted fade-out still hid the tint, it would be gone once the
        // animation is over.
        QTRY_VERIFY(!tint->animation());
        QVERIFY(tint->isVisible());
        QCOMPARE(tint->opacity(), ActivityIndicatorView::VisibleOpacity);
        // An undisturbed fade-out afterwards shows that the restart has not blocked hiding for
        // good.
        tint->stopAnimating();
        QTRY_VERIFY(!tint->isVisible());
        QCOMPARE(tint->opacity(), 0.0);
    }

    void busyTintUntilDataArrives()
    {
        ChartFixture f;
        auto chart = f.makeShownChart();
        QVERIFY(QTest::qWaitForWindowExposed(chart.get()));
        ActivityIndicatorView *tint = chart->activityIndicator();
        QVERIFY(tint->isVisible());
        f.answer(ChartFixture::bars(ChartFixture::baseTime(), 200));
        QTRY_VERIFY(!tint->isVisible());
        // A reload tints again until its first page.
        chart->reload();
        // Checked without waiting: reload() must show the tint before it returns.
        QVERIFY(tint->isVisible());
        f.answer(ChartFixture::bars(ChartFixture::baseTime(), 200));
        QTRY_VERIFY(!tint->isVisible());
    }
};

VANTOREL_TEST_CLASS(tst_ChartDocument)
#include "tst_ChartDocument.moc"

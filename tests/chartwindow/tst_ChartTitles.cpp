/*
 * Checks the texts a chart shows about itself: bar countdown, window title, pane caption,
 * watermark, and the line that reports a refused history. The static functions of ChartTitles are
 * tested directly with fixed inputs, and the same texts are then read back from a chart's axis,
 * pane and window. The fixture stands in for the price source: a test answers or fails a history
 * request, or leaves it open, and looks at what the chart shows in that state.
 */
#include "common/TestMain.h"

#include "ChartFixture.h"
#include "chart/CandlePlot.h"
#include "chart/PlotDisplayName.h"
#include "chart/QuoteScaleDraw.h"
#include "chart/WatermarkPlotItem.h"
#include "chartwindow/ChartTitles.h"

#include <QAction>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

// Window title, caption, watermark and the bar countdown.
class tst_ChartTitles : public QObject
{
    Q_OBJECT

private slots:
    // The rows sit on the edges where the format changes. Up to 3599 s the text is "mm:ss", from
    // 3600 s it is "hh:mm:ss", and from 86400 s it is empty. Zero and negative values both stay at
    // "00:00".
    void countdown_data()
    {
        QTest::addColumn<int>("secondsLeft");
        QTest::addColumn<QString>("text");
        QTest::newRow("59 s") << 59 << QStringLiteral("00:59");
        QTest::newRow("3599 s") << 3599 << QStringLiteral("59:59");
        QTest::newRow("one hour") << 3600 << QStringLiteral("01:00:00");
        QTest::newRow("almost a day") << 86399 << QStringLiteral("23:59:59");
        QTest::newRow("a day") << 86400 << QString();
        QTest::newRow("more than a day") << 200000 << QString();
        QTest::newRow("due") << 0 << QStringLiteral("00:00");
        QTest::newRow("past") << -30 << QStringLiteral("00:00");
    }

    void countdown()
    {
        QFETCH(int, secondsLeft);
        QFETCH(QString, text);
        const QDateTime now(QDate(2024, 3, 6), QTime(10, 0), Qt::UTC);
        QCOMPARE(ChartTitles::countdown(now.addSecs(secondsLeft), now), text);
        // An invalid bar end gives an empty text, unlike a past one, which gives "00:00".
        QCOMPARE(ChartTitles::countdown(QDateTime(), now), QString());
    }

    void chartCountsDownToTheBarEnd()
    {
        ChartFixture f;
        auto chart = f.makeChart();
        // No bars, no bar end: nothing to count even when shown.
        chart->setShowCountdown(true);
        QVERIFY(!chart->currentBarEnd().isValid());
        QCOMPARE(chart->countdownText(), QString());
        f.answer(ChartFixture::bars(ChartFixture::baseTime(), 20));
        const QDateTime barStart = QDateTime::fromMSecsSinceEpoch(ChartFixture::baseTime(), Qt::UTC);
        // The newest of the 20 bars starts at baseTime, and an m5 bar lasts 300 s.
        QCOMPARE(chart->currentBarEnd(), barStart.addSecs(300));
        // 241 s into the bar, 300 - 241 = 59 s are left.
        QCOMPARE(chart->countdownText(barStart.addSecs(241)), QStringLiteral("00:59"));
        // The timer tick pushes the text into the price axis; switching it off empties it.
        QuoteScaleDraw *axis = chart->candlePlot()->quoteScaleDraw();
        QVERIFY(axis);
        chart->setShowCountdown(false);
        QCOMPARE(axis->countdownText(), QString());
    }

    // Uses the real clock, since the text on the axis comes from the chart's own timer and not
    // from a time passed in.
    void countdownTimerRunsOnlyWhileShown()
    {
        ChartFixture f;
        auto chart = f.makeChart();
        QSignalSpy shown(chart.get(), &QTAChartChart::showCountdownChanged);
        chart->setShowCountdown(true);
        // Setting the same value again must not emit the signal a second time.
        chart->setShowCountdown(true);
        QCOMPARE(shown.count(), 1);
        // Integer division rounds the time down to a whole 5 minutes, so the newest bar is the one
        // running now: 1000000 / 300000 * 300000 gives 900000.
        f.answer(ChartFixture::bars(QDateTime::currentMSecsSinceEpoch() / 300000 * 300000, 20));
        QuoteScaleDraw *axis = chart->candlePlot()->quoteScaleDraw();
        // The bar of now ends within five minutes: the next tick shows "mm:ss".
        QTRY_VERIFY_WITH_TIMEOUT(axis->countdownText().size() == 5, 3000);
        chart->setShowCountdown(false);
        QCOMPARE(axis->countdownText(), QString());
    }

    // Sides are 0 for bid, 1 for ask and 2 for mid. The "[*]" is Qt's placeholder for the modified
    // mark, and windowTitle() returns it unreplaced.
    void titles_data()
    {
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("interval");
        QTest::addColumn<int>("side");
        QTest::addColumn<QString>("title");
        QTest::newRow("bid") << "EUR/USD" << "m5" << 0 << "EUR/USD, m5 Bid, Haverlund[*]";
        QTest::newRow("ask H1") << "EUR/USD" << "H1" << 1 << "EUR/USD, H1 Ask, Haverlund[*]";
        QTest::newRow("mid") << "USD/JPY" << "D1" << 2 << "USD/JPY, D1 Mid, Haverlund[*]";
    }

    void titles()
    {
        QFETCH(QString, symbol);
        QFETCH(QString, interval);
        QFETCH(int, side);
        QFETCH(QString, title);
        ChartFixture f;
        auto chart = f.makeChart(symbol, interval);
        (side == 0 ? chart->bidAction() : side == 1 ? chart->askAction() : chart->midAction())->trigger();
        QCOMPARE(chart->windowTitle(), title);
        // The caption in the pane leaves out the side and the application name.
        QCOMPARE(chart->pricePane()->displayName()->text().text(), QStringLiteral("%1, %2").arg(symbol, interval));
        // Side 7 is none of the known ones: its name stays empty, but the space before it remains,
        // giving "EUR/USD, m5 , Haverlund[*]".
        QCOMPARE(ChartTitles::windowTitle(symbol, interval, 7, QStringLiteral("Haverlund")),
                 QStringLiteral("%1, %2 , Haverlund[*]").arg(symbol, interval));
    }

    // With the option off, the watermark still shows as long as the chart has no bars, and goes
    // once they arrive. Turning the option on shows it over the bars too.
    void watermarkWhileEmpty()
    {
        ChartFixture f;
        auto chart = f.makeChart();
        QVERIFY(!chart->showWatermark());
        WatermarkPlotItem *mark = chart->pricePane()->watermark();
        QVERIFY(mark);
        QVERIFY(mark->isVisible());
        QCOMPARE(mark->text().text(), QStringLiteral("EUR/USD, m5"));
        f.answer(ChartFixture::bars(ChartFixture::baseTime(), 20));
        QVERIFY(!chart->pricePane()->watermark()->isVisible());
        chart->candleStream()->setSymbolName(QStringLiteral("Euro vs US Dollar"));
        // A symbol name adds a second line, and the text is updated even while the watermark is
        // hidden.
        QCOMPARE(chart->pricePane()->watermark()->text().text(), QStringLiteral("EUR/USD, m5\nEuro vs US Dollar"));
        chart->setShowWatermark(true);
        QVERIFY(chart->pricePane()->watermark()->isVisible());
    }

    // A history the broker refused: the reason in a line across the chart, drawn over its
    // top, until prices come (another interval, here).
    void refusedHistoryIsToldOnTheChart()
    {
        ChartFixture f;
        auto chart = f.makeShownChart();
        QVERIFY(QTest::qWaitForWindowExposed(chart.get()));
        QLabel *line = chart->loadProblem();
        QVERIFY(line);
        QVERIFY(!line->isVisible());
        // Taken before the failure, to compare with the picture after it.
        const QImage before = chart->grab().toImage();
        const QString refused = QStringLiteral("The timeframe \"m5\" is not supported.");
        f.handler.fail(f.handler.requests.last().id, refused);
        QVERIFY(line->isVisible());
        QCOMPARE(line->text(), QStringLiteral("No prices for EUR/USD m5: ") + refused);
        QCOMPARE(line->toolTip(), line->text());
        // Across the chart, and drawn.
        QCOMPARE(line->mapTo(chart.get(), QPoint(0, 0)).y() < chart->pricePane()->mapTo(chart.get(), QPoint(0, 0)).y(), true);
        QVERIFY(line->width() >= chart->width() * 9 / 10);
        // isVisible() tells just the widget's state; a changed picture shows that something was
        // really painted.
        const QImage after = chart->grab().toImage();
        QVERIFY(after != before);
        // A range with no data is no refusal.
        chart->setInterval(QStringLiteral("H1"));
        QVERIFY(!line->isVisible());
        // The no-data error goes through the same fail() call as the refusal, so the chart has to
        // tell them apart by the error text.
        f.handler.fail(f.handler.requests.last().id, hvdata::IPriceHistoryMediator::noDataError());
        QVERIFY(!line->isVisible());
        chart->setInterval(QStringLiteral("m1"));
        // The bar length of 60000 ms matches the m1 interval just set.
        f.answer(ChartFixture::bars(ChartFixture::baseTime(), 20, 60000));
        QVERIFY(!line->isVisible());
    }

    void streamStatusUntilNextRefresh()
    {
        ChartFixture f;
        auto chart = f.makeChart();
        // The slot is called by name, so the string must match its declared spelling exactly;
        // otherwise invokeMethod() returns false.
        QVERIFY(QMetaObject::invokeMethod(chart.get(), "slotSteamStatus", Q_ARG(QString, QStringLiteral("Loading"))));
        QCOMPARE(chart->pricePane()->displayName()->text().text(), QStringLiteral("Loading"));
        f.answer(ChartFixture::bars(ChartFixture::baseTime(), 20));
        // The status took the caption's place; the arrival of bars brings symbol and interval
        // back.
        QCOMPARE(chart->pricePane()->displayName()->text().text(), QStringLiteral("EUR/USD, m5"));
    }
};

VANTOREL_TEST_CLASS(tst_ChartTitles)
#include "tst_ChartTitles.moc"

/*
 * Follows price data from the fake handler into the chart's view: the first page, live ticks, and
 * older pages fetched when the view runs past the first bar. The x axis counts bars, so a negative
 * lower bound means empty slots to fill. Such a view makes a page pending, a debounce delays the
 * request, and the answer is prepended and the view shifted by as many bars. The page size rule
 * and the session break cache are also tested on their own. Requests are counted from the first
 * page, which is number 1.
 */
#include "common/TestMain.h"

#include "ChartFixture.h"
#include "chart/CandlePlot.h"
#include "chartwindow/ChartHistoryPager.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QWindow>
#include <QTest>
#include <qwt_scale_div.h>

#include <cmath>

namespace {

// Returns the bounds of the scale in force, in bar positions. With 200 bars loaded, (-50, 150)
// shows 50 empty slots followed by bars 0 to 150.
QPair<double, double> view(QTAChartChart *chart)
{
    const QwtScaleDiv &div = chart->pricePane()->axisScaleDiv(QwtPlot::xBottom);
    return {div.lowerBound(), div.upperBound()};
}

// setAxisScale only stores the new range. The replot brings the scale division up to date, so
// without it view() could still return the old bounds.
void setView(QTAChartChart *chart, double lower, double upper)
{
    chart->pricePane()->setAxisScale(QwtPlot::xBottom, lower, upper);
    chart->pricePane()->replot();
}

// A shown chart with its first page of `count` bars, the newest at the fixture's base time.
std::unique_ptr<QTAChartChart> loadedChart(ChartFixture &f, int count = 200)
{
    // The window must be shown and exposed before the page is answered, and a null result means
    // that this failed. QVERIFY cannot be used in a function that returns a value, so each caller
    // checks the pointer itself.
    auto chart = f.makeChart();
    chart->resize(800, 500);
    chart->show();
    if (!QTest::qWaitForWindowExposed(chart.get()))
        return nullptr;
    f.answer(ChartFixture::bars(ChartFixture::baseTime(), count));
    QCoreApplication::processEvents();
    return chart;
}

} // namespace

// Live prices, history pages and paging in older history at the left edge.
class tst_ChartPaging : public QObject
{
    Q_OBJECT

private slots:
    void firstPageShowsTheLastBars()
    {
        ChartFixture f;
        auto chart = loadedChart(f);
        QVERIFY(chart);
        QCOMPARE(chart->candles()->size(), 200);
        // The chart's series is the stream's own: no bar is copied.
        QCOMPARE(chart->candles().data(), chart->candleStream()->samples().data());
        QVERIFY(chart->atXEnd());
        QVERIFY(!chart->atXBeginning());
        QVERIFY(!chart->isFetchMorePending());
    }

    void tickNeitherScrollsNorPages()
    {
        ChartFixture f;
        auto chart = loadedChart(f);
        QVERIFY(chart);
        // With this left on, the view could be moved to keep the newest bar visible, which would
        // disturb the check that a tick leaves the view alone.
        chart->pricePane()->setEnsureLastVisible(false);
        setView(chart.get(), -50, 150);
        QVERIFY(chart->atXBeginning());
        QVERIFY(chart->isFetchMorePending());
        const int requests = f.handler.requests.size();
        QSignalSpy changed(chart->candleStream(), &CandleStream::samplesChanged);
        // Two minutes after the newest bar opened is still inside its five minutes, so the tick
        // changes that bar's close and adds none.
        f.tick(1.2, ChartFixture::baseTime() + 120000);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().first().value<hvdata::marketdata::PriceUpdateReason>(),
                 hvdata::marketdata::LastBarUpdated);
        QCOMPARE(chart->candles()->close.last(), 1.2);
        QCOMPARE(view(chart.get()), qMakePair(-50.0, 150.0));
        // The page is still pending here, and the tick must not send it off early.
        QCOMPARE(f.handler.requests.size(), requests);
    }

    void leftEdgePagesInOlderBars()
    {
        ChartFixture f;
        auto chart = loadedChart(f);
        QVERIFY(chart);
        const double firstTime = chart->candles()->timestamp.first();
        setView(chart.get(), -50, 150);
        QVERIFY(chart->atXBeginning());
        // Nothing is asked at once: the request waits for the 300 ms debounce.
        QCOMPARE(f.handler.requests.size(), 1);
        QTRY_COMPARE(f.handler.requests.size(), 2);
        const FakePriceHistoryHandler::Request page = f.handler.requests.last();
        QCOMPARE(page.count, 50);
        // The page ends at the time of the oldest bar already loaded, so it joins on to the
        // series.
        QCOMPARE(page.to.toMSecsSinceEpoch(), qint64(firstTime));

        // The newest bar of the answer lies 300000 ms, one m5 bar, before the oldest loaded one.
        // The 50 bars therefore fit without a gap or a duplicate, and the view moves from (-50,
        // 150) to (0, 200).
        f.answer(ChartFixture::bars(qint64(firstTime) - 300000, 50));
        QCOMPARE(chart->candles()->size(), 250);
        // The bar that was at the right edge stays there, so the empty slots are filled.
        QCOMPARE(view(chart.get()), qMakePair(0.0, 200.0));
        QVERIFY(!chart->atXBeginning());
        QVERIFY(!chart->isFetchMorePending());
    }

    void leavingTheLeftEdgeCancelsThePage()
    {
        ChartFixture f;
        auto chart = loadedChart(f);
        QVERIFY(chart);
        setView(chart.get(), -50, 150);
        // Waits until the request has really gone out, since the test is about cancelling a page
        // in flight and not one still held by the debounce.
        QTRY_COMPARE(f.handler.requests.size(), 2);
        const QString id = f.handler.requests.last().id;
        QVERIFY(chart->candleStream()->isFetchingMore());
        setView(chart.get(), 10, 210);
        QVERIFY(!chart->atXBeginning());
        QVERIFY(f.handler.cancelled.contains(id));
        QVERIFY(!chart->candleStream()->isFetchingMore());
    }

    void pageSizeIsCapped()
    {
        ChartFixture f;
        auto chart = loadedChart(f);
        QVERIFY(chart);
        setView(chart.get(), -200000, 150);
        QTRY_COMPARE(f.handler.requests.size(), 2);
        QVERIFY(f.handler.requests.last().count > 0);
        QVERIFY(f.handler.requests.last().count <= 5000);
        // The second limit is the room left in the stream: its maximum less the 200 bars already
        // loaded.
        QVERIFY(f.handler.requests.last().count <= chart->candleStream()->maxBarCount() - 200);
    }

    void pageSize_data()
    {
        QTest::addColumn<double>("lower");
        QTest::addColumn<int>("bars");
        QTest::addColumn<int>("size");
        QTest::newRow("fifty slots") << -50.0 << 200 << 50;
        // A slot that is only partly in view counts as a whole one, so 49.2 empty slots ask for 50
        // bars.
        QTest::newRow("part of a slot") << -49.2 << 200 << 50;
        QTest::newRow("page maximum") << -2.0e6 << 200 << 5000;
        // 500 slots are empty, but only 15000 - 14800 = 200 bars still fit. At 15000 bars nothing
        // fits, and the size is 0.
        QTest::newRow("near the bar limit") << -500.0 << 14800 << 200;
        QTest::newRow("at the bar limit") << -500.0 << 15000 << 0;
    }

    void pageSize()
    {
        QFETCH(double, lower);
        QFETCH(int, bars);
        QFETCH(int, size);
        QCOMPARE(ChartHistoryPager::pageSize(lower, bars, 15000), size);
    }

    void heldMouseButtonDefersThePage()
    {
        ChartFixture f;
        auto chart = loadedChart(f);
        QVERIFY(chart);
        QWindow *window = chart->windowHandle();
        QVERIFY(window);
        // Sent to the QWindow rather than to the widget, so that the press passes through
        // QGuiApplication and mouseButtons() reports it. The next line makes sure of that.
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, QPoint(400, 250));
        QCOMPARE(QGuiApplication::mouseButtons(), Qt::MouseButtons(Qt::LeftButton));
        QSignalSpy held(chart->historyPager(), &ChartHistoryPager::heldBack);
        setView(chart.get(), -50, 150);
        // wait() only notices a signal emitted after it starts, so the count is tested first in
        // case heldBack has already come.
        QVERIFY(held.count() || held.wait());
        QCOMPARE(f.handler.requests.size(), 1);
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, QPoint(400, 250));
        QTRY_COMPARE(f.handler.requests.size(), 2);
        QCOMPARE(f.handler.requests.last().count, 50);
    }

    void newBarFollowsTheEnd()
    {
        ChartFixture f;
        auto chart = loadedChart(f);
        QVERIFY(chart);
        const double upperBefore = view(chart.get()).second;
        QSignalSpy changed(chart->candleStream(), &CandleStream::samplesChanged);
        // 301000 ms after the newest bar opened falls in the next m5 bar, so the tick starts bar
        // 201.
        f.tick(1.2, ChartFixture::baseTime() + 300000 + 1000);
        QCOMPARE(chart->candles()->size(), 201);
        QCOMPARE(changed.last().first().value<hvdata::marketdata::PriceUpdateReason>(),
                 hvdata::marketdata::BarsAdded);
        // A view that was at the end moves on by exactly one bar to keep the new one in sight.
        QCOMPARE(view(chart.get()).second, upperBefore + 1);
    }

    void sessionBreaks_data()
    {
        QTest::addColumn<QString>("interval");
        QTest::addColumn<QString>("key");
        // Breaks mark the next larger period: days for anything shorter than a day, months for
        // daily bars, years for weekly and monthly ones. An empty key means no breaks.
        QTest::newRow("seconds") << "s10" << "D1";
        QTest::newRow("minutes") << "m5" << "D1";
        QTest::newRow("hours") << "H4" << "D1";
        QTest::newRow("days") << "D1" << "M1";
        QTest::newRow("weeks") << "W1" << "Y1";
        QTest::newRow("months") << "M1" << "Y1";
        QTest::newRow("quarters") << "Q1" << "";
        QTest::newRow("years") << "Y1" << "";
    }

    void sessionBreaks()
    {
        QFETCH(QString, interval);
        QFETCH(QString, key);
        QCOMPARE(SessionBreakCache::periodKey(interval), key);
    }

    void sessionBreaksAreCachedWhileCovered()
    {
        QStringList asked;
        SessionBreakCache cache([&](const QString &key, qint64 from, qint64 to) {
            asked.append(key);
            return QList<double>{double(from - 10), double(to + 10)};
        });
        QCOMPARE(cache.breakTimes(100, 200, QStringLiteral("m5")), (QList<double>{90, 210}));
        // The range 120 to 205 lies within 90 to 210, and m1 shares the key D1 with m5, so the
        // cached list serves and the source is not asked again.
        QCOMPARE(cache.breakTimes(120, 205, QStringLiteral("m1")), (QList<double>{90, 210}));
        QCOMPARE(asked.size(), 1);
        // A longer series replaces the list with one that covers it.
        QCOMPARE(cache.breakTimes(100, 300, QStringLiteral("m5")), (QList<double>{90, 310}));
        // 300 lies beyond the cached 210, which forces a second query. The Y1 call that follows
        // has an empty key and returns nothing without a third.
        QCOMPARE(asked.size(), 2);
        QVERIFY(cache.breakTimes(100, 300, QStringLiteral("Y1")).isEmpty());
        QCOMPARE(asked.size(), 2);
    }

    void intradayChartGetsDayBoundaries()
    {
        ChartFixture f;
        auto chart = f.makeChart(QStringLiteral("EUR/USD"), QStringLiteral("H1"));
        // Three trading days of hourly bars.
        f.answer(ChartFixture::bars(ChartFixture::baseTime(), 72, 3600000));
        const QList<double> breaks = chart->pricePane()->sessionBreaks();
        QVERIFY2(breaks.size() >= 3, qPrintable(QString::number(breaks.size())));
        // Each break must be a whole number: 24.0 equals its floor and passes, while 23.5 would
        // fail.
        for (double b : breaks)
            QCOMPARE(b, std::floor(b));
    }
};

VANTOREL_TEST_CLASS(tst_ChartPaging)
#include "tst_ChartPaging.moc"

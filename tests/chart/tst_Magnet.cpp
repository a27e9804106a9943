/*
 * Checks snapToCandle(), which rounds a point's x to a whole bar and, on the price pane with the
 * magnet on, pulls its price to a nearby price of that bar. Before each test, init() builds a
 * chart of 30 nearly flat bars and gives bars 0, 5 and 12 prices of their own as targets.
 * Distances are given in pixels and turned into prices through pricePerPixel, so the rows hold for
 * any pane height.
 */
#include "common/TestMain.h"

#include "ChartHost.h"
#include "DrawingFixture.h"
#include "chart/CandlePlot.h"
#include "chart/interaction/Magnet.h"

#include <QTest>
#include <qwt_plot.h>

using namespace drawingtest;

class tst_Magnet : public QObject
{
    Q_OBJECT

    std::unique_ptr<ChartHost> host;
    // Belongs to host, so it is valid only until cleanup() resets that.
    CandlePlot *pane = nullptr;
    double pricePerPixel = 0;

private slots:
    void init()
    {
        QVector<double> open(30, 1.1000), high(30, 1.1010), low(30, 1.0990), close(30, 1.1000);
        high[12] = 1.1060;
        low[12] = 1.0950;
        // A bar whose open and close lie equally far from 1.1000.
        open[5] = 1.1003;
        high[5] = 1.1004;
        low[5] = 1.0996;
        close[5] = 1.0997;
        // Gives bar 0 a high close to the test point, so an unchanged price there comes from the
        // rule for bar 0 and not from a missing target.
        high[0] = 1.1060;
        host.reset(new ChartHost);
        host->setBars(ChartHost::fromPrices(open, high, low, close));
        pane = host->pricePane();
        fixView(pane, 0, 30, 1.09, 1.12);
        // Pixel rows grow downwards while prices grow upwards, hence the absolute value.
        pricePerPixel = std::abs(pane->canvasMap(QwtPlot::yRight).invTransform(0)
                                 - pane->canvasMap(QwtPlot::yRight).invTransform(1));
    }
    void cleanup() { host.reset(); }

    void offLeavesThePoint()
    {
        MagnetGuard magnet(false);
        QCOMPARE(snapToCandle(QPointF(12.4, 1.1052), pane), QPointF(12.4, 1.1052));
    }

    void otherPanesOnlyRoundTheBar()
    {
        MagnetGuard magnet(true);
        QwtPlot plain;
        QCOMPARE(snapToCandle(QPointF(12.4, 31.7), &plain), QPointF(12, 31.7));
        // A half rounds up, 12.5 to 13, and a null pane is accepted like a pane without candles.
        QCOMPARE(snapToCandle(QPointF(12.5, 31.7), nullptr), QPointF(13, 31.7));
    }

    void pullsNearbyPrices_data()
    {
        QTest::addColumn<QPointF>("bar");       // x and the price the point lies below
        QTest::addColumn<double>("pixelsBelow");
        QTest::addColumn<double>("expected");   // 0: the point's own price
        QTest::newRow("10 px below the high") << QPointF(12.3, 1.1060) << 10.0 << 1.1060;
        QTest::newRow("20 px below the high") << QPointF(11.6, 1.1060) << 20.0 << 0.0;
        QTest::newRow("10 px above the low") << QPointF(12.0, 1.0950) << -10.0 << 1.0950;
        QTest::newRow("bar 0 never snaps") << QPointF(0.2, 1.1060) << 2.0 << 0.0;
        // The 30 bars have indexes 0 to 29, so x = 30 has no candle.
        QTest::newRow("beyond the last bar") << QPointF(30.0, 1.1000) << 0.0 << 0.0;
        // Open 1.1003 and close 1.0997 are both 0.0003 away, while high and low are 0.0004 away.
        QTest::newRow("tie goes to the open") << QPointF(5.0, 1.1000) << 0.0 << 1.1003;
    }
    void pullsNearbyPrices()
    {
        QFETCH(QPointF, bar);
        QFETCH(double, pixelsBelow);
        QFETCH(double, expected);
        MagnetGuard magnet(true);
        // A negative count puts the point above the given price, as the row for the low needs.
        const double y = bar.y() - pixelsBelow * pricePerPixel;
        const QPointF snapped = snapToCandle(QPointF(bar.x(), y), pane);
        QCOMPARE(snapped.x(), double(qRound(bar.x())));
        QCOMPARE(snapped.y(), expected == 0 ? y : expected);
    }
};

VANTOREL_TEST_CLASS(tst_Magnet)
#include "tst_Magnet.moc"

/*
 * Checks the indicators' figures in three ways: against small results worked out by hand, against
 * TA-Lib, and against a full recomputation after a tick. The averaging kernels are called
 * directly, while the pane tests mostly set bars through a ChartHost and then read the computed
 * lines, or the curves for what is drawn. The two can differ, because a line has zeros before its
 * first real value and its curve leaves those out. TA-Lib is set up once before the tests and shut
 * down after them; each test builds its own bars and panes.
 */
#include "common/TestMain.h"

#include "ChartHost.h"
#include "chart/CandlePlot.h"
#include "chart/IchimokuStudy.h"
#include "chart/LineData.h"
#include "chart/MacdPlot.h"
#include "chart/MovingAverage.h"
#include "chart/MovingAveragePlot.h"
#include "chart/PlotCurve.h"
#include "chart/PlotMarker.h"
#include "chart/PlotDisplayName.h"
#include "chart/RelativeStrengthIndexPlot.h"
#include "chart/StochasticOscillatorPlot.h"
#include "chart/VolumeIndicator.h"

#include <QSignalSpy>
#include <QTest>
#include <qwt_plot_intervalcurve.h>

#include <ta_libc.h>

#include <cmath>
#include <memory>

namespace {

// Null when the curve holds another kind of series. Callers that read values use the result
// unchecked, so pass them only curves whose series is a LineData.
const LineData *lineOf(const PlotCurve *curve)
{
    return dynamic_cast<const LineData *>(curve->data());
}

// First and last x drawn by a curve; (0, -1) when it draws nothing.
QPair<double, double> drawnRange(const PlotCurve *curve)
{
    // Without this, sample(0) and sample(-1) would be read from an empty curve. A last x below the
    // first cannot be taken for a real range.
    if (curve->dataSize() == 0)
        return {0, -1};
    return {curve->sample(0).x(), curve->sample(int(curve->dataSize()) - 1).x()};
}

// The tolerance is 1e-9 for values up to 1 and grows with the larger one beyond that: at 50 it is
// 5e-8. A NaN on either side makes the comparison false, so it fails the test.
bool nearlyEqual(double a, double b)
{
    return std::abs(a - b) <= 1e-9 * std::max(1.0, std::max(std::abs(a), std::abs(b)));
}

// Prices 1.00, 1.01, 1.02 and so on. Each is the highest so far and no change is a loss, which
// puts both the stochastic and the RSI at 100.
QVector<double> rising(int n)
{
    QVector<double> v(n);
    for (int i = 0; i < n; ++i)
        v[i] = 1.0 + 0.01 * i;
    return v;
}

} // namespace

// Qt Test runs each private slot as a test of its own, apart from the two set-up and clean-up
// slots, which it knows by name.
class tst_Indicators : public QObject
{
    Q_OBJECT

private slots:
    // TA-Lib has to be initialised before its functions are called. Qt Test runs this slot first
    // and skips the tests if it fails.
    void initTestCase() { QCOMPARE(TA_Initialize(), TA_SUCCESS); }
    void cleanupTestCase() { TA_Shutdown(); }

    void kernelFigures()
    {
        const QVector<double> x{1, 2, 3, 4, 5};
        // The first average stands at index 3, not 2, though three inputs are there by then: (2 +
        // 3 + 4) / 3 = 3, then (3 + 4 + 5) / 3 = 4.
        QCOMPARE(MovingAverage(3).sma(x), (QVector<double>{0, 0, 0, 3, 4}));
        // The seed at index 3 is the mean of inputs 0 to 2, (1 + 2 + 3) / 3 = 2, and input 3
        // itself is skipped. The next step weighs by 2 / (3 + 1): 2 + 0.5 * (5 - 2) = 3.5.
        QCOMPARE(MovingAverage(3).ema(x), (QVector<double>{0, 0, 0, 2, 3.5}));
        // With period 1 the weight is 1, so the line repeats its input, except at index 1, which
        // holds the seed 7 and skips the 8.
        QCOMPARE(MovingAverage(1).ema({7, 8, 9, 10}), (QVector<double>{0, 7, 9, 10}));
        // As many inputs as the period are one too few, since the first value would stand at index
        // 5. The result is then empty, not zeros.
        QVERIFY(MovingAverage(5).sma(x).isEmpty());
        QVERIFY(MovingAverage(5).ema(x).isEmpty());
        QCOMPARE(MovingAverage(4).sma(x), (QVector<double>{0, 0, 0, 0, 3.5}));
        // In these calls a third argument of 0 gives the SMA and 1 the EMA; 2 gives an empty line.
        QVERIFY(IndicatorPlot::movingAverage(x, 3, 2).isEmpty());
        auto bars = ChartHost::randomWalk(50);
        // The last argument picks the price: 5 reads the closes and 1, in the next check, the
        // opens.
        QCOMPARE(IndicatorPlot::movingAverage(bars, 5, 0, 5), MovingAverage(5).sma(bars->close));
        QCOMPARE(IndicatorPlot::movingAverage(bars, 5, 1, 1), MovingAverage(5).ema(bars->open));
        QVERIFY(IndicatorPlot::movingAverage(QSharedPointer<TACandles>(), 5, 0, 0).isEmpty());
    }

    void smaSumsEachWindowAfresh()
    {
        // The vectorised sum must round exactly as the plain one, window by window.
        auto bars = ChartHost::randomWalk(5000, 9);
        for (int period : {1, 3, 8, 200}) {
            const QVector<double> fast = MovingAverage(period).sma(bars->close);
            // The first window ends at index period and leaves close 0 out: for period 8 it covers
            // closes 8 down to 1. The sum runs from the newest close to the oldest, because the
            // order of adding affects the rounding.
            for (int i = period; i < 5000; ++i) {
                double sum = 0;
                for (int k = 0; k < period; ++k)
                    sum += bars->close[i - k];
                QCOMPARE(fast[i], sum / period);
            }
        }
        // One call computes several periods and returns the lines in the order asked for. The
        // first and last are checked against averages computed singly.
        const QVector<QVector<double>> set = MovingAverage::emaSet(bars->close, {5, 21, 55, 200});
        QCOMPARE(set[0], MovingAverage(5).ema(bars->close));
        QCOMPARE(set[3], MovingAverage(200).ema(bars->close));
    }

    void talibSma()
    {
        auto bars = ChartHost::randomWalk(400, 3);
        const int period = 20;
        const QVector<double> ours = MovingAverage(period).sma(bars->close);
        std::vector<double> out(400);
        // TA-Lib packs its output: out[0] belongs to index beg, here 19 for period 20. Our value
        // at index 20 is therefore compared with out[1], and out[0] has no counterpart.
        int beg = 0, count = 0;
        QCOMPARE(TA_SMA(0, 399, bars->close.constData(), period, &beg, &count, out.data()), TA_SUCCESS);
        // Our first value stands one bar later than TA-Lib's: compare the same windows.
        for (int i = period; i < 400; ++i)
            QVERIFY2(nearlyEqual(ours[i], out[size_t(i - beg)]), qPrintable(QString::number(i)));
    }

    void talibEma()
    {
        auto bars = ChartHost::randomWalk(400, 4);
        const int period = 14;
        const QVector<double> ours = MovingAverage(period).ema(bars->close);
        // Ours seeds at index n and skips input n: TA-Lib's EMA of the input without element n,
        // one index earlier, is the same average.
        QVector<double> y = bars->close;
        // Our seed at index 14 is the mean of inputs 0 to 13, and input 15 is the next one used.
        // With element 14 removed, that input moves to index 14 of y, just after TA-Lib's own seed
        // at 13.
        y.remove(period);
        std::vector<double> out(400);
        int beg = 0, count = 0;
        QCOMPARE(TA_EMA(0, y.size() - 1, y.constData(), period, &beg, &count, out.data()), TA_SUCCESS);
        // The comparison below rests on this: for i = 14 it reads out[14 - 1 - 13], the seed.
        QCOMPARE(beg, period - 1);
        for (int i = period; i < 400; ++i)
            QVERIFY2(nearlyEqual(ours[i], out[size_t(i - 1 - beg)]), qPrintable(QString::number(i)));
    }

    void talibRsi()
    {
        ChartHost host;
        auto bars = ChartHost::randomWalk(300, 5);
        auto *rsi = new RelativeStrengthIndexPlot;
        host.addIndicator(rsi);
        host.setBars(bars);
        const QVector<double> ours = rsi->lines().at(0);
        std::vector<double> out(300);
        int beg = 0, count = 0;
        QCOMPARE(TA_RSI(0, 299, bars->close.constData(), 14, &beg, &count, out.data()), TA_SUCCESS);
        // Fourteen changes need fifteen closes, so the first RSI stands at index 14 in both, and
        // no shift is needed as it was for the averages.
        QCOMPARE(beg, 14);
        for (int i = 14; i < 300; ++i)
            QVERIFY2(nearlyEqual(ours[i], out[size_t(i - beg)]), qPrintable(QString::number(i)));
    }

    void macdFigures()
    {
        ChartHost host;
        auto *macd = new MacdPlot;
        host.addIndicator(macd);
        QCOMPARE(macd->name(), QStringLiteral("MACD"));
        QCOMPARE(macd->type(), QStringLiteral("b"));
        QCOMPARE(macd->displayDigits(), 4);
        QCOMPARE(macd->displayName()->text().text(), QStringLiteral("MACD (12, 26, 9)"));
        QVERIFY(macd->flags() & IndicatorPlot::ScaleToVisible);

        // One bar too few: the first MACD value would stand at index 26. The line exists as 26
        // zeros, but no curve draws anything.
        auto b26 = ChartHost::randomWalk(26);
        host.setBars(b26);
        QCOMPARE(macd->lines().at(2), QVector<double>(26, 0.0));
        for (PlotCurve *c : macd->curves())
            QCOMPARE(int(c->dataSize()), 0);

        // One bar more gives a single MACD point at x 26. Signal and histogram stay undrawn,
        // because their curves start at 35.
        host.setBars(ChartHost::randomWalk(27));
        QCOMPARE(int(macd->curves().at(0)->dataSize()), 1);
        QCOMPARE(macd->curves().at(0)->sample(0).x(), 26.0);
        QCOMPARE(int(macd->curves().at(1)->dataSize()), 0);
        QCOMPARE(int(macd->curves().at(2)->dataSize()), 0);

        auto bars = ChartHost::randomWalk(60);
        host.setBars(bars);
        const QVector<QVector<double>> lines = macd->lines();
        const QVector<double> fast = MovingAverage(12).ema(bars->close), slow = MovingAverage(26).ema(bars->close);
        QCOMPARE(lines[2][30], fast[30] - slow[30]);
        // The signal at 35 averages the MACD at 27 to 35, all of them real values, since the MACD
        // begins at 26.
        double sum = 0;
        for (int k = 0; k < 9; ++k)
            sum += lines[2][35 - k];
        QCOMPARE(lines[3][35], sum / 9);
        // The window over leading zeros: the value at 27 averages MACD 19..27, zeros included.
        QCOMPARE(lines[3][27], (lines[2][26] + lines[2][27]) / 9);
        QCOMPARE(lines[4][40], lines[2][40] - lines[3][40]);
        // The drawn signal begins at 26 + 9 = 35, though the line holds numbers before that, some
        // averaged over leading zeros. The histogram ends at the last of the 60 bars, index 59.
        QCOMPARE(drawnRange(macd->curves().at(1)).first, 35.0);
        QCOMPARE(drawnRange(macd->curves().at(2)).second, 59.0);
    }

    void stochasticFigures()
    {
        ChartHost host;
        auto *stoch = new StochasticOscillatorPlot;
        host.addIndicator(stoch);
        QCOMPARE(stoch->displayName()->text().text(), QStringLiteral("Stoch (8, 3, 5)"));
        // In a rising series the last close is the highest of its window, so the raw line is 100
        // from its first value at index 8.
        const QVector<double> up = rising(20);
        host.setBars(ChartHost::fromPrices(up, up, up, up));
        for (int i = 8; i < 20; ++i)
            QCOMPARE(stoch->lines()[0][i], 100.0);
        // Each average starts its own length after the raw line: 8 + 3 = 11 and 8 + 5 = 13.
        QCOMPARE(drawnRange(stoch->dCurve()).first, 11.0);
        QCOMPARE(drawnRange(stoch->kCurve()).first, 13.0);
        QCOMPARE(stoch->dCurve()->sample(0).y(), 100.0);
        QCOMPARE(stoch->kCurve()->sample(0).y(), 100.0);
        // Highs and lows play no part.
        auto bars = ChartHost::fromPrices(up, QVector<double>(20, 50), QVector<double>(20, 0), up);
        host.setBars(bars);
        QCOMPARE(stoch->lines()[0][10], 100.0);
        // With equal prices the highest and lowest closes meet and the formula gives 0 / 0, a NaN.
        // Index 7 comes before the first window and keeps its 0.
        const QVector<double> flat(20, 1.2);
        host.setBars(ChartHost::fromPrices(flat, flat, flat, flat));
        QVERIFY(std::isnan(stoch->lines()[0][8]));
        QCOMPARE(stoch->lines()[0][7], 0.0);
        // Stochastic and RSI keep their curves out of the data tip.
        QVERIFY(stoch->dataTipValues(15).isEmpty());
    }

    void rsiFigures()
    {
        ChartHost host;
        auto *rsi = new RelativeStrengthIndexPlot;
        host.addIndicator(rsi);
        // Fifteen closes give fourteen changes, just enough for one value.
        host.setBars(ChartHost::randomWalk(15));
        QCOMPARE(int(rsi->curve()->dataSize()), 1);
        QCOMPARE(rsi->curve()->sample(0).x(), 14.0);
        // Going down to 14 bars in the same pane also shows that the point drawn before is gone.
        host.setBars(ChartHost::randomWalk(14));
        QCOMPARE(rsi->lines()[0], QVector<double>(14, 0.0));
        QCOMPARE(int(rsi->curve()->dataSize()), 0);
        const QVector<double> up = rising(20);
        // With no falling close the average loss is 0, the ratio infinite and the RSI 100.
        host.setBars(ChartHost::fromPrices(up, up, up, up));
        QCOMPARE(rsi->lines()[0][16], 100.0);
        QCOMPARE(rsi->curve()->title().text(), QStringLiteral("RSI (14)"));
        // Counted because the loop would also pass if the pane had no level lines. itemList
        // returns only items with the marker's type number, which is what the static_cast relies
        // on.
        int levels = 0;
        for (QwtPlotItem *item : rsi->itemList(PlotMarker::Rtti)) {
            auto *m = static_cast<PlotMarker *>(item);
            QVERIFY(m->yValue() == 70 || m->yValue() == 30);
            QCOMPARE(m->linePen().color(), QColor("gray"));
            ++levels;
        }
        QCOMPARE(levels, 2);
    }

    void movingAverageOverlay()
    {
        ChartHost host;
        auto bars = ChartHost::randomWalk(100);
        host.setBars(bars);
        // Added after the bars, so the overlay has to compute from what the host already holds.
        auto *ma = new MovingAveragePlot;
        host.addOverlayIndicator(ma);
        QCOMPARE(ma->displayName()->text().text(), QStringLiteral("EMA (5, 21, 55, 200), SMA (8)"));
        QCOMPARE(ma->curves().at(1)->title().text(), QStringLiteral("SMA (8, Open)"));
        // The 200-bar average has no value over 100 bars, so its curve is empty. The others start
        // at the index equal to their period.
        QCOMPARE(int(ma->curves().at(4)->dataSize()), 0);
        QCOMPARE(drawnRange(ma->curves().at(0)).first, 5.0);
        QCOMPARE(drawnRange(ma->curves().at(1)).first, 8.0);
        QCOMPARE(drawnRange(ma->curves().at(2)).first, 21.0);
        QCOMPARE(drawnRange(ma->curves().at(3)).first, 55.0);
        // Changing the price source must leave the second curve on the opens, as its title says.
        ma->setPriceSource(Vantorel::PriceClose);
        QCOMPARE(lineOf(ma->curves().at(1))->value(20), MovingAverage(8).sma(bars->open)[20]);
        // The curves are drawn by the price pane.
        for (PlotCurve *c : ma->curves())
            QCOMPARE(c->plot(), static_cast<QwtPlot *>(host.pricePane()));
    }

    void ichimokuFigures()
    {
        ChartHost host;
        host.setBars(ChartHost::randomWalk(60));
        auto *ichi = new IchimokuStudy;
        // Connected before the study is added, so that the signal sent while adding is counted.
        QSignalSpy added(ichi, &IndicatorPlot::indicatorPlotItemAdded);
        host.addOverlayIndicator(ichi);
        QCOMPARE(added.count(), 1);
        const QList<PlotCurve *> c = ichi->curves();
        // The 60 bars have indices 0 to 59. Span A first has a value at 26 and is drawn 26 bars
        // ahead, from 52 to 85; span B has one from 52, so it runs from 78 to 85. The last curve
        // is the close drawn 26 bars back, from -26 to 33.
        QCOMPARE(drawnRange(c[0]).first, 9.0);
        QCOMPARE(drawnRange(c[1]).first, 26.0);
        QCOMPARE(drawnRange(c[2]), qMakePair(52.0, 85.0));
        QCOMPARE(drawnRange(c[3]), qMakePair(78.0, 85.0));
        QCOMPARE(drawnRange(c[4]), qMakePair(-26.0, 33.0));
        // The cloud needs both spans, so it has the 8 indices from 52 to 59. Its first sample
        // matches sample 26 of span A, as that curve starts at index 26.
        QCOMPARE(int(ichi->cloud()->dataSize()), 8);
        QCOMPARE(ichi->cloud()->sample(0).value, 78.0);
        QCOMPARE(ichi->cloud()->sample(7).value, 85.0);
        QCOMPARE(ichi->cloud()->plot(), static_cast<QwtPlot *>(host.pricePane()));
        // Span A over span B at each sample, in that order.
        QCOMPARE(ichi->cloud()->sample(0).interval.minValue(), c[2]->sample(52 - 26).y());

        const QVector<double> mid = ichi->midline(9);
        double hi = -1e9, lo = 1e9;
        // The nine bars that end at 12 are 4 to 12.
        for (int k = 12 - 8; k <= 12; ++k) {
            hi = std::max(hi, ichi->high()[k]);
            lo = std::min(lo, ichi->low()[k]);
        }
        QCOMPARE(mid[12], (hi + lo) * 0.5);

        // Not dirty: a second update does nothing.
        const LineData *before = lineOf(c[0]);
        QVERIFY(ichi->updateAll());
        // The curve still holds the very same series object, not an equal new one.
        QCOMPARE(lineOf(c[0]), before);

        // Span B would need an index 52, so with 52 bars both it and the cloud are emptied. The
        // cloud item itself is not announced again.
        host.setBars(ChartHost::randomWalk(52));
        QCOMPARE(int(c[3]->dataSize()), 0);
        QCOMPARE(int(ichi->cloud()->dataSize()), 0);
        QCOMPARE(added.count(), 1);
    }

    void volumePane()
    {
        ChartHost host;
        auto *vol = new VolumeIndicator;
        host.addIndicator(vol);
        auto bars = ChartHost::randomWalk(300);
        host.setBars(bars);
        QCOMPARE(vol->displayDigits(), -1);
        // The expected right-hand scale runs from the lowest to the highest volume of bars 100 to
        // 149, not of the whole history; the bar at the right edge, 150, is not counted.
        vol->setAxisScale(QwtPlot::xBottom, 100, 150);
        vol->updatePlot();
        double lo = 1e9, hi = 0;
        for (int i = 100; i < 150; ++i) {
            lo = std::min(lo, bars->volume[i]);
            hi = std::max(hi, bars->volume[i]);
        }
        QCOMPARE(vol->axisScaleDiv(QwtPlot::yRight).lowerBound(), lo);
        QCOMPARE(vol->axisScaleDiv(QwtPlot::yRight).upperBound(), hi);
    }

    void dataTipListsMacdOnly()
    {
        ChartHost host;
        const auto [macd, stoch, rsi] = host.addOscillators();
        host.setBars(ChartHost::randomWalk(80));
        // One row for each of the three curves at bar 50, which lies past the start of both the
        // MACD and the signal.
        const QVector<DataTipValue> rows = macd->dataTipValues(50);
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0].name(), QStringLiteral("MACD"));
        QVERIFY(rows[0].hasValue());
        QCOMPARE(rows[0].precision(), 4);
        QCOMPARE(rows[1].color(), QColor("#FF6A00"));
        // Bar 10 comes before the first MACD value, so the row may be empty or show the line's
        // leading 0. Bar 500 lies past the end of the 80 bars and must have no value.
        QVERIFY(!macd->dataTipValues(10).at(0).hasValue() || macd->dataTipValues(10).at(0).value() == 0);
        QVERIFY(!macd->dataTipValues(500).at(0).hasValue());
        QVERIFY(stoch->dataTipValues(50).isEmpty());
        QVERIFY(rsi->dataTipValues(50).isEmpty());
    }

    // A recompute writes the lines it computed last time: no fresh history-long buffers, which
    // cost more in page faults than the arithmetic.
    void recomputesReuseTheirLines()
    {
        auto bars = ChartHost::randomWalk(5000, 3);
        QList<IndicatorPlot *> built{new MacdPlot, new StochasticOscillatorPlot, new RelativeStrengthIndexPlot,
                                     new MovingAveragePlot, new IchimokuStudy};
        for (IndicatorPlot *p : built) {
            // No host takes these panes, so each is deleted at the end of its turn.
            std::unique_ptr<IndicatorPlot> owner(p);
            // The stochastic and RSI panes keep their curves outside the shared list, so those are
            // fetched by name.
            auto curvesOf = [p] {
                QList<PlotCurve *> curves = p->curves();
                if (auto *s = qobject_cast<StochasticOscillatorPlot *>(p))
                    curves = {s->kCurve(), s->dCurve()};
                if (auto *r = qobject_cast<RelativeStrengthIndexPlot *>(p))
                    curves = {r->curve()};
                return curves;
            };
            // Returns bare addresses and holds no vector. A held vector would still share the
            // storage, and a recomputation then writes its values elsewhere.
            auto buffers = [&] {
                QVector<const double *> out;
                for (PlotCurve *c : curvesOf())
                    out.append(lineOf(c)->values().constData());
                return out;
            };
            p->setSamples(bars);
            p->updateAll();
            const QVector<const double *> first = buffers();
            // Null addresses would compare equal on every run and prove nothing about reuse.
            QVERIFY(!first.contains(nullptr));
            for (int run = 0; run < 2; ++run) {
                // Marks the lines for computing again although the bars are the same.
                p->setDirty(true);
                p->updateAll();
                QCOMPARE(buffers(), first);
            }
            auto ticked = QSharedPointer<TACandles>::create(*bars);
            ticked->close.last() += 0.001;
            p->setSamples(ticked);
            p->update(true);
            // The chikou span shows the bars' own closes.
            QVector<const double *> after = buffers(), expected = first;
            // The chikou is the study's last curve. The ticked bars keep their closes in storage
            // of their own, so its address changes and is dropped from both lists.
            if (qobject_cast<IchimokuStudy *>(p))
                after.removeLast(), expected.removeLast();
            QCOMPARE(after, expected);
        }
    }

    // A tick recomputes only the last values; the lines must equal a full recomputation.
    void tickEqualsFullRecomputation()
    {
        ChartHost host;
        auto *macd = new MacdPlot;
        auto *stoch = new StochasticOscillatorPlot;
        auto *rsi = new RelativeStrengthIndexPlot;
        auto *vol = new VolumeIndicator;
        host.addIndicator(macd);
        host.addIndicator(stoch);
        host.addIndicator(rsi);
        host.addIndicator(vol);
        auto bars = ChartHost::randomWalk(400, 11);
        host.setBars(bars);
        // The overlays join after the bars are set, so their first lines come from bars already in
        // the host, and the ticks then build on those.
        auto *ma = new MovingAveragePlot;
        auto *ichi = new IchimokuStudy;
        host.addOverlayIndicator(ma);
        host.addOverlayIndicator(ichi);

        for (int t = 0; t < 3; ++t) {
            // Each tick is made from the original bars, so the close ends 0.0007, 0.0014 and
            // 0.0021 above its first value, not their running sum. The high is raised where needed
            // so that it is not below the close.
            auto ticked = QSharedPointer<TACandles>::create(*bars);
            ticked->close.last() += 0.0007 * (t + 1);
            ticked->high.last() = std::max(ticked->high.last(), ticked->close.last());
            ticked->volume.last() += 3;
            host.tick(ticked);

            // A new pane of the same class, computed in full over the ticked bars. A class not
            // named here would get a volume pane.
            auto reference = [&](IndicatorPlot *p) {
                std::unique_ptr<IndicatorPlot> fresh;
                if (qobject_cast<MacdPlot *>(p)) fresh.reset(new MacdPlot);
                else if (qobject_cast<StochasticOscillatorPlot *>(p)) fresh.reset(new StochasticOscillatorPlot);
                else if (qobject_cast<RelativeStrengthIndexPlot *>(p)) fresh.reset(new RelativeStrengthIndexPlot);
                else if (qobject_cast<MovingAveragePlot *>(p)) fresh.reset(new MovingAveragePlot);
                else fresh.reset(new VolumeIndicator);
                fresh->setSamples(ticked);
                fresh->updateAll();
                return fresh;
            };
            for (IndicatorPlot *p : QList<IndicatorPlot *>{macd, rsi, ma, vol}) {
                auto fresh = reference(p);
                // The sizes must agree before the loop reads both lists by the same index.
                QCOMPARE(p->curves().size(), fresh->curves().size());
                for (int c = 0; c < p->curves().size(); ++c)
                    QCOMPARE(lineOf(p->curves()[c])->values(), lineOf(fresh->curves()[c])->values());
            }
            // The loop above covers only shared curve lists, so the stochastic's two curves and
            // the RSI's one are compared here by name.
            auto freshStoch = reference(stoch);
            auto *fs = static_cast<StochasticOscillatorPlot *>(freshStoch.get());
            QCOMPARE(lineOf(stoch->kCurve())->values(), lineOf(fs->kCurve())->values());
            QCOMPARE(lineOf(stoch->dCurve())->values(), lineOf(fs->dCurve())->values());
            auto freshRsi = reference(rsi);
            auto *fr = static_cast<RelativeStrengthIndexPlot *>(freshRsi.get());
            QCOMPARE(lineOf(rsi->curve())->values(), lineOf(fr->curve())->values());
            // Covers the computed lines as well as the drawn ones, including the fast and slow
            // averages, which have no curve and on which the next tick may build.
            QCOMPARE(macd->lines(), static_cast<MacdPlot *>(reference(macd).get())->lines());
        }
    }
};

VANTOREL_TEST_CLASS(tst_Indicators)
#include "tst_Indicators.moc"

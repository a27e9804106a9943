/*
 * Checks that indicator lines hold the same bits as plain reference computations, and that lines
 * combined on reading draw the same pixels as stored ones. The plain functions work out the
 * expected values, ChartHost feeds bars and ticks to the panes, and valuesOf reads back what a
 * curve shows. After a tick, a pane is set against a new one that freshLike builds over the same
 * bars, with drawnLines listing both sides in one order. Values are compared bit by bit, so the
 * order of floating-point operations in the plain functions is part of what is expected.
 */
#include "common/TestMain.h"

#include "ChartHost.h"
#include "chart/CandlePlot.h"
#include "ReferenceKernels.h"
#include "chart/CombinedLineData.h"
#include "chart/IchimokuStudy.h"
#include "chart/LineData.h"
#include "chart/MacdPlot.h"
#include "chart/MovingAveragePlot.h"
#include "chart/PlotIntervalCurve.h"
#include "chart/PlotCurve.h"
#include "chart/RelativeStrengthIndexPlot.h"
#include "chart/StochasticOscillatorPlot.h"
#include "chart/VolumeIndicator.h"

#include <qwt_plot_intervalcurve.h>

#include <QTest>

#include <cstring>
#include <memory>

namespace {

// A curve's line by value index, whether stored or worked out from two others.
QVector<double> valuesOf(const PlotCurve *curve)
{
    // Tried first, because the values of a combined line have to be worked out. A series of
    // neither kind ends as an empty vector, which equals only an expected empty line.
    if (const auto *combined = dynamic_cast<const CombinedLineData *>(curve->data()))
        return combined->combined();
    const auto *line = dynamic_cast<const LineData *>(curve->data());
    return line ? line->values() : QVector<double>();
}

// Equal to the last bit (NaN equal to NaN of the same bits).
bool sameBits(const QVector<double> &a, const QVector<double> &b)
{
    // The size test comes first so that memcmp never reads past the shorter vector. Unlike ==,
    // comparing bytes tells 0.0 from -0.0 and lets a NaN equal itself, as a flat price window
    // needs.
    return a.size() == b.size() && std::memcmp(a.constData(), b.constData(), sizeof(double) * size_t(a.size())) == 0;
}

// Text for a failed comparison: the sizes if they differ, else the first index whose bytes differ,
// and an empty string for equal lines. Seventeen significant digits are enough to tell any two
// different doubles apart.
QByteArray firstDifference(const QVector<double> &a, const QVector<double> &b)
{
    if (a.size() != b.size())
        return QByteArray("sizes ") + QByteArray::number(a.size()) + " and " + QByteArray::number(b.size());
    for (int i = 0; i < a.size(); ++i)
        if (std::memcmp(&a[i], &b[i], sizeof(double)) != 0)
            return "at " + QByteArray::number(i) + ": " + QByteArray::number(a[i], 'g', 17) + " and "
                + QByteArray::number(b[i], 'g', 17);
    return QByteArray();
}

// Names both arguments twice, so they should be free of side effects. QVERIFY2 returns from the
// enclosing function on failure, so use this directly in a test slot, not in a helper or lambda,
// where the test would carry on.
#define COMPARE_BITS(a, b) QVERIFY2(sameBits((a), (b)), firstDifference((a), (b)).constData())

// The built-ins written out plainly from their definitions, one value at a time.
QVector<double> plainMacd(const QVector<double> &c, QVector<double> *signal, QVector<double> *hist)
{
    // The first MACD value stands at index 26. With 26 bars or fewer neither loop runs, so the
    // averages are not indexed, and the MACD and histogram stay n zeros. The signal averages the
    // MACD with its leading zeros: at index 27 its nine values are seven zeros and two real ones.
    const int n = c.size();
    const QVector<double> fast = reference::ema(c, 12), slow = reference::ema(c, 26);
    QVector<double> macd(n, 0.0);
    for (int i = 26; i < n; ++i)
        macd[i] = fast[i] - slow[i];
    *signal = reference::sma(macd, 9);
    *hist = QVector<double>(n, 0.0);
    for (int i = 26; i < n; ++i)
        (*hist)[i] = macd[i] - (*signal)[i];
    return macd;
}

// Wilder's RSI: the averages start as plain means of the first p changes, then each step keeps (p
// - 1) / p of the old average and adds 1 / p of the new gain or loss. With p bars or fewer the
// line is all zeros, not empty.
QVector<double> plainRsi(const QVector<double> &c, int p)
{
    const int n = c.size();
    QVector<double> line(n, 0.0);
    if (n <= p)
        return line;
    QVector<double> d(n, 0.0), gain(n, 0.0), loss(n, 0.0);
    for (int i = 1; i < n; ++i)
        d[i] = c[i] - c[i - 1];
    double g = 0, l = 0;
    // Runs from the newest change to the oldest, since another order of adding could round to
    // other bits. d[0] is 0 and adds to neither sum, so p changes count.
    for (int i = p; i >= 0; --i) {
        if (d[i] > 0)
            g += d[i];
        else if (d[i] < 0)
            l += -d[i];
    }
    gain[p] = g / p;
    loss[p] = l / p;
    for (int i = p + 1; i < n; ++i) {
        gain[i] = ((p - 1) * gain[i - 1] + (d[i] > 0 ? d[i] : 0.0)) / p;
        loss[i] = ((p - 1) * loss[i - 1] + (d[i] < 0 ? -d[i] : 0.0)) / p;
    }
    // An average gain of 0.2 over a loss of 0.1 gives 100 - 100 / 3, about 66.7. With no loss the
    // ratio is infinite and the value 100; with neither gain nor loss it is NaN.
    for (int i = p; i < n; ++i)
        line[i] = 100 - 100 / (1 + gain[i] / loss[i]);
    return line;
}

// Places the close between the lowest and highest closes: 1.15 between 1.10 and 1.20 gives 50.
// Indices below k stay 0, and a window with hi equal to lo gives 0 / 0, a NaN.
QVector<double> plainRawK(const QVector<double> &c, int k)
{
    QVector<double> raw(c.size(), 0.0);
    for (int i = k; i < c.size(); ++i) {
        const double lo = reference::lowest(c, i, k), hi = reference::highest(c, i, k);
        raw[i] = (c[i] - lo) / (hi - lo) * 100;
    }
    return raw;
}

// Halfway between the highest high and the lowest low: 1.30 and 1.10 give 1.20. With no more bars
// than the period the result is empty, unlike plainRsi, which returns zeros.
QVector<double> plainMidline(const TACandles &bars, int period)
{
    const int n = bars.close.size();
    if (period >= n)
        return {};
    QVector<double> out(n, 0.0);
    for (int i = period; i < n; ++i)
        out[i] = (reference::highest(bars.high, i, period) + reference::lowest(bars.low, i, period)) * 0.5;
    return out;
}

// Builds a new pane of the same class and computes it in full over the bars, so nothing in it
// comes from an earlier tick. The last branch takes whatever the casts did not match, so a further
// class needs a branch of its own or it is compared with a volume pane. The caller owns the
// result.
std::unique_ptr<IndicatorPlot> freshLike(IndicatorPlot *p, QSharedPointer<TACandles> bars)
{
    std::unique_ptr<IndicatorPlot> fresh;
    if (qobject_cast<MacdPlot *>(p))
        fresh.reset(new MacdPlot);
    else if (qobject_cast<StochasticOscillatorPlot *>(p))
        fresh.reset(new StochasticOscillatorPlot);
    else if (qobject_cast<RelativeStrengthIndexPlot *>(p))
        fresh.reset(new RelativeStrengthIndexPlot);
    else if (qobject_cast<MovingAveragePlot *>(p))
        fresh.reset(new MovingAveragePlot);
    else
        fresh.reset(new VolumeIndicator);
    fresh->setSamples(bars);
    fresh->updateAll();
    return fresh;
}

// The drawn lines of a built-in: its curves' values, and those the stochastic and RSI panes
// keep outside the shared curve list.
QList<QVector<double>> drawnLines(IndicatorPlot *p)
{
    QList<QVector<double>> lines;
    for (PlotCurve *c : p->curves())
        lines << valuesOf(c);
    if (auto *s = qobject_cast<StochasticOscillatorPlot *>(p))
        lines << valuesOf(s->kCurve()) << valuesOf(s->dCurve());
    if (auto *r = qobject_cast<RelativeStrengthIndexPlot *>(p))
        lines << valuesOf(r->curve());
    return lines;
}

} // namespace

// The built-in indicators' lines, however computed (first time, again, after a tick), have
// the bits of their definitions worked out one value at a time.
class tst_IndicatorLines : public QObject
{
    Q_OBJECT

private slots:
    void linesMatchTheirDefinitions_data()
    {
        // The counts 14 and 15 stand either side of the RSI's first value, 26 and 27 of the
        // MACD's, and 53 is the first count that gives the 52-bar span a value, at index 52.
        QTest::addColumn<int>("bars");
        // Fewer bars than each period, exactly as many, one more; over one and several of the
        // averages' sum blocks.
        for (int n : {1, 5, 9, 14, 15, 26, 27, 53, 60, 1100, 5000})
            QTest::addRow("%d bars", n) << n;
    }

    void linesMatchTheirDefinitions()
    {
        QFETCH(int, bars);
        ChartHost host;
        const auto [macd, stoch, rsi] = host.addOscillators();
        auto *ma = new MovingAveragePlot;
        auto *ichimoku = new IchimokuStudy;
        host.addOverlayIndicator(ma);
        host.addOverlayIndicator(ichimoku);
        const auto candles = ChartHost::randomWalk(bars, 21);
        // Twice: the second computation reuses the lines of the first.
        for (int round = 0; round < 2; ++round) {
            // The study skips an update while it is not dirty, so without this the second round
            // would compare the first round's lines again.
            ichimoku->setDirty(true);
            // The second round passes another object with equal values, so the expected lines,
            // taken from candles, hold for both.
            host.setBars(round == 0 ? candles : QSharedPointer<TACandles>::create(*candles));
            const QVector<double> &c = candles->close;

            QVector<double> signal, hist;
            const QVector<double> macdLine = plainMacd(c, &signal, &hist);
            COMPARE_BITS(valuesOf(macd->curves()[0]), macdLine);
            COMPARE_BITS(valuesOf(macd->curves()[1]), signal);
            // With too few bars for a signal the histogram curve is empty, while lines()[4] below
            // still holds one zero per bar.
            COMPARE_BITS(valuesOf(macd->curves()[2]), signal.isEmpty() ? QVector<double>() : hist);
            COMPARE_BITS(macd->lines()[4], hist);
            COMPARE_BITS(macd->lines()[0], reference::ema(c, 12));
            COMPARE_BITS(macd->lines()[1], reference::ema(c, 26));

            COMPARE_BITS(valuesOf(rsi->curve()), plainRsi(c, 14));

            // Both averages are taken from the raw line, three values for dCurve and five for
            // kCurve; neither is an average of the other.
            const QVector<double> raw = plainRawK(c, 8);
            COMPARE_BITS(stoch->lines()[0], raw);
            COMPARE_BITS(valuesOf(stoch->dCurve()), reference::sma(raw, 3));
            COMPARE_BITS(valuesOf(stoch->kCurve()), reference::sma(raw, 5));

            COMPARE_BITS(valuesOf(ma->curves()[0]), reference::ema(c, 5));
            // The second curve averages the opens; the other four follow the closes.
            COMPARE_BITS(valuesOf(ma->curves()[1]), reference::sma(candles->open, 8));
            COMPARE_BITS(valuesOf(ma->curves()[2]), reference::ema(c, 21));
            COMPARE_BITS(valuesOf(ma->curves()[3]), reference::ema(c, 55));
            COMPARE_BITS(valuesOf(ma->curves()[4]), reference::ema(c, 200));

            const QVector<double> t = plainMidline(*candles, 9), k = plainMidline(*candles, 26);
            // Cut to the shorter line, so 10 to 26 bars give an empty span because the 26-bar line
            // is empty. From 27 bars on, indices 9 to 25 hold half of t, as k is still 0 there,
            // and those values must match too.
            QVector<double> a(std::min(t.size(), k.size()));
            for (int i = 0; i < a.size(); ++i)
                a[i] = (t[i] + k[i]) * 0.5;
            COMPARE_BITS(valuesOf(ichimoku->curves()[0]), t);
            COMPARE_BITS(valuesOf(ichimoku->curves()[1]), k);
            COMPARE_BITS(valuesOf(ichimoku->curves()[2]), a);
            COMPARE_BITS(valuesOf(ichimoku->curves()[3]), plainMidline(*candles, 52));
        }
    }

    void tickOverLongHistory_data()
    {
        // With 4097 bars the last index is 4096, the first of the second chunk; with 4098 it is
        // 4097.
        QTest::addColumn<int>("bars");
        // The last bar at the start of a 4096-bar chunk of the panes' buffers, just after it,
        // and inside one.
        QTest::addRow("last bar starts a chunk") << 4096 + 1;
        QTest::addRow("one after") << 4096 + 2;
        QTest::addRow("inside") << 3000;
    }

    // A tick recomputes the last values only; they equal a new pane's over the ticked bars.
    void tickOverLongHistory()
    {
        QFETCH(int, bars);
        ChartHost host;
        QList<IndicatorPlot *> studies{new MacdPlot, new StochasticOscillatorPlot, new RelativeStrengthIndexPlot,
                                        new VolumeIndicator};
        for (IndicatorPlot *p : studies)
            host.addIndicator(p);
        auto *ma = new MovingAveragePlot;
        host.addOverlayIndicator(ma);
        // Hosted on the price pane, but listed with the others so that the same checks run on it.
        studies << ma;
        auto candles = ChartHost::randomWalk(bars, 13);
        host.setBars(candles);
        // A tick changes the last values of the series in place; a full recomputation would
        // give every curve new series data.
        auto seriesOf = [](IndicatorPlot *p) {
            QList<const void *> series;
            for (PlotCurve *c : p->curves())
                series << c->data();
            if (auto *s = qobject_cast<StochasticOscillatorPlot *>(p))
                series << s->kCurve()->data() << s->dCurve()->data();
            if (auto *r = qobject_cast<RelativeStrengthIndexPlot *>(p))
                series << r->curve()->data();
            return series;
        };
        // Addresses only, taken before the first tick and compared after the last.
        QList<QList<const void *>> before;
        for (IndicatorPlot *p : studies)
            before << seriesOf(p);
        for (int t = 0; t < 3; ++t) {
            auto ticked = QSharedPointer<TACandles>::create(*candles);
            // Each tick starts from the original bars, so the changes do not add up: the close
            // moves by +0.0011, -0.0022 and +0.0033. The open moves as well because one moving
            // average reads opens.
            ticked->close.last() += 0.0011 * (t % 2 ? -1 : 1) * (t + 1);
            ticked->open.last() += 0.0003 * (t + 1);
            host.tick(ticked);
            for (IndicatorPlot *p : studies) {
                const auto fresh = freshLike(p, ticked);
                const QList<QVector<double>> mine = drawnLines(p), theirs = drawnLines(fresh.get());
                QCOMPARE(mine.size(), theirs.size());
                for (int c = 0; c < mine.size(); ++c)
                    COMPARE_BITS(mine[c], theirs[c]);
            }
        }
        // The volume pane is compared by value above but is left out of the check that the series
        // objects stay the same.
        for (int k = 0; k < studies.size(); ++k)
            if (!qobject_cast<VolumeIndicator *>(studies[k]))
                QVERIFY2(seriesOf(studies[k]) == before[k], studies[k]->metaObject()->className());
    }

    // Lines handed out before a recomputation keep their values: the new values go into
    // storage of their own, not into what someone else still holds.
    void recomputationLeavesHeldLinesAlone()
    {
        ChartHost host;
        const auto [macd, stoch, rsi] = host.addOscillators();
        auto *ichimoku = new IchimokuStudy;
        host.addOverlayIndicator(ichimoku);
        host.setBars(ChartHost::randomWalk(300, 5));
        // A copied QVector shares its storage until one side writes, so these stand for a reader
        // still holding the lines.
        QList<QVector<double>> held;
        for (IndicatorPlot *p : QList<IndicatorPlot *>{macd, rsi, stoch, ichimoku})
            held << drawnLines(p);
        QList<QVector<double>> copies;
        // Built from iterators to get storage of their own; plain copies would share the held
        // storage and change along with it.
        for (const QVector<double> &line : held)
            copies << QVector<double>(line.constBegin(), line.constEnd());
        ichimoku->setDirty(true);
        host.setBars(ChartHost::randomWalk(300, 6));
        for (int i = 0; i < held.size(); ++i)
            COMPARE_BITS(held[i], copies[i]);
        // Shows that the second set of bars did change the MACD; otherwise unchanged held lines
        // would prove nothing.
        QVERIFY(!sameBits(drawnLines(macd).first(), held.first()));
    }

    void combinedLinesDrawAsStoredOnes_data()
    {
        QTest::addColumn<int>("bars");
        QTest::addColumn<bool>("zoomedOut");
        QTest::newRow("a bar a few pixels wide") << 3000 << false;
        QTest::newRow("many bars a pixel") << 3000 << true;
    }

    // The MACD histogram and span A (with the cloud) are worked out where they are read; they
    // draw the same pixels as the same values stored in lines of their own.
    void combinedLinesDrawAsStoredOnes()
    {
        QFETCH(int, bars);
        QFETCH(bool, zoomedOut);
        ChartHost host;
        auto *macd = new MacdPlot;
        host.addIndicator(macd);
        auto *ichimoku = new IchimokuStudy;
        host.addOverlayIndicator(ichimoku);
        host.setBars(ChartHost::randomWalk(bars, 8));
        // With 3000 bars the axis runs from 2850 or from 0 to 3080. The 80 spare units on the
        // right leave room for the spans, which are drawn 26 bars ahead.
        for (QTAChartPlot *pane : QList<QTAChartPlot *>{macd, host.pricePane()})
            pane->setAxisScale(QwtPlot::xBottom, zoomedOut ? 0 : bars - 150, bars + 80);
        macd->updateYAxisScaleToVisibleSamples();
        const QImage macdCombined = ChartHost::render(macd), priceCombined = ChartHost::render(host.pricePane());
        // Must come before the swap: if the histogram were already a stored line, the test would
        // compare like with like.
        QVERIFY(dynamic_cast<const CombinedLineData *>(macd->curves()[2]->data()));

        // Swaps a combined series for a stored one with the same values, offset and first index,
        // so that the leading values stay undrawn. The curve must still hold combined data, and
        // everything is read from it before setData replaces it.
        auto stored = [](PlotCurve *curve) {
            const auto *combined = dynamic_cast<const CombinedLineData *>(curve->data());
            auto *line = new LineData(combined->combined(), combined->xOffset(), -1);
            line->setFirstIndex(combined->firstIndex());
            curve->setData(line);
        };
        stored(macd->curves()[2]);
        const QVector<double> spanA = valuesOf(ichimoku->curves()[2]);
        stored(ichimoku->curves()[2]);
        const QVector<double> spanB = valuesOf(ichimoku->curves()[3]);
        const int c = std::min(spanA.size(), spanB.size());
        // The band starts at index 52, where span B has its first value, and is shifted by 26:
        // 3000 bars give 2948 samples, from x 78 to 3025.
        ichimoku->cloud()->setData(new BandData(spanA, spanB, 52, c - 52, 26));
        macd->updateYAxisScaleToVisibleSamples();
        QCOMPARE(ChartHost::render(macd), macdCombined);
        QCOMPARE(ChartHost::render(host.pricePane()), priceCombined);
    }
};

VANTOREL_TEST_CLASS(tst_IndicatorLines)
#include "tst_IndicatorLines.moc"

/*
 * Checks the numbers that chart series hand out: lines, reversed lines, candles, Heikin-Ashi bars,
 * applied prices and the extremes searches beneath them. Each test builds its own bars or values,
 * gives them to a series through the constructor or setSamples, and compares the accessors with
 * hand-worked figures or a plain scan. No state passes from one test to the next. Ranges leave out
 * their end index. A line reads as NaN where it has no value, while a candle range without a
 * usable price gives 0.
 */
#include "common/TestMain.h"

#include "ChartHost.h"
#include "chart/AppliedPrice.h"
#include "chart/CandlestickData.h"
#include "chart/HeikinAshiData.h"
#include "chart/LineData.h"
#include "chart/NaNExtremes.h"
#include "chart/ReverseLineData.h"
#include "chart/SlidingExtremes.h"

#include <QDateTime>
#include <QTest>

#include <cmath>
#include <limits>

namespace {
// Marks a missing price. It compares unequal even to itself, so results are tested with
// std::isnan.
const double NaN = std::numeric_limits<double>::quiet_NaN();

// Turns the returned iterator into an index. A result equal to the vector's size means that no
// number was found.
int maxPos(const QVector<double> &v)
{
    return int(maxElementSkippingNaN(v.constBegin(), v.constEnd()) - v.constBegin());
}
} // namespace

class tst_Series : public QObject
{
    Q_OBJECT

private slots:
    void nanSkippingExtremes()
    {
        QCOMPARE(maxPos({NaN, 5, 3}), 1);
        QCOMPARE(maxPos({3, NaN, 5}), 2);
        // With nothing but NaN the search returns the end iterator, here position 2, so callers
        // must compare with the end before they dereference.
        QCOMPARE(maxPos({NaN, NaN}), 2);
        // Of equal maxima the first one wins: index 1, not 2.
        QCOMPARE(maxPos({2, 7, 7}), 1);
        const QVector<double> v{4, NaN, 1, 9, 1};
        const auto mm = minMaxElementSkippingNaN(v.constBegin(), v.constEnd());
        QCOMPARE(*mm.first, 1.0);
        // Equal minima also resolve to the first: the value 1 stands at indexes 2 and 4.
        QCOMPARE(mm.first - v.constBegin(), 2);
        QCOMPARE(*mm.second, 9.0);
    }

    void lineDataWithFirstIndex()
    {
        QVector<double> values(100);
        for (int i = 0; i < 100; ++i)
            values[i] = i * 0.5;
        LineData line(values, 14, -1);
        line.setFirstIndex(14);
        // The first index hides the leading 14 of 100 values from the samples, which leaves 86;
        // sample 0 is therefore value 14 at x = 14, y = 14 * 0.5 = 7.
        QCOMPARE(int(line.size()), 86);
        QCOMPARE(line.sample(0), QPointF(14, 7));
        QCOMPARE(line.value(14), 7.0);
        // Values before the first index can still be read by bar, and they count in valueRange
        // below, whose minimum 0.0 comes from bar 0.
        QCOMPARE(line.value(10), 5.0);
        QVERIFY(std::isnan(line.value(100)));
        QCOMPARE(line.valueRange(0, 100), std::make_pair(0.0, 49.5));
        QCOMPARE(line.maxValue(0, 100), 49.5);
    }

    void lineShorterThanFirstIndexIsEmpty()
    {
        LineData line(QVector<double>(10, 1.0), 13, -1);
        line.setFirstIndex(13);
        // 10 values less a first index of 13 would be -3; the size has to stop at 0.
        QCOMPARE(int(line.size()), 0);
    }

    void limitBeyondValuesIsBounded()
    {
        // A limit larger than the values held must not reach past them.
        LineData line(QVector<double>{1, 2, 3}, 0, 10);
        QCOMPARE(int(line.size()), 3);
        QCOMPARE(line.maxValue(0, 10), 3.0);
        QVERIFY(std::isnan(line.value(5)));
        // A limit smaller than the data cuts it off: bars 2 and 3 hold 3 and 4, but they neither
        // read back nor enter the range.
        LineData limited(QVector<double>{1, 2, 3, 4}, 0, 2);
        QCOMPARE(int(limited.size()), 2);
        QVERIFY(std::isnan(limited.value(2)));
        QCOMPARE(limited.valueRange(0, 4), std::make_pair(1.0, 2.0));
    }

    void valuesMapOfCloseLine()
    {
        auto bars = ChartHost::randomWalk(5);
        LineData line;
        line.setSamples(bars);
        const QVariantMap first = line.valuesAt(0);
        // The first bar's map has no timestamp; from the second bar on it is there.
        QCOMPARE(first.keys(), QStringList{QStringLiteral("value")});
        const QVariantMap second = line.valuesAt(1);
        QCOMPARE(second.value(QStringLiteral("value")).toDouble(), bars->close[1]);
        QCOMPARE(second.value(QStringLiteral("timestamp")).toDateTime().toMSecsSinceEpoch(), qint64(bars->timestamp[1]));
        QVERIFY(line.valuesAt(5).isEmpty());
    }

    void reverseLine()
    {
        // The values are stored last bar first, and 7 is the bar of the last stored value. Sample
        // i is thus values[2 - i] at x = 7 + i, so bar 9 reads values[0] = 5.
        ReverseLineData line(QVector<double>{5, 4, 3}, 7, -1);
        QCOMPARE(int(line.size()), 3);
        QCOMPARE(line.sample(0), QPointF(7, 3));
        QCOMPARE(line.sample(1), QPointF(8, 4));
        QCOMPARE(line.sample(2), QPointF(9, 5));
        QCOMPARE(line.value(9), 5.0);
        QCOMPARE(line.value(7), 3.0);
        QVERIFY(std::isnan(line.value(10)));
        QVERIFY(std::isnan(line.value(6)));
        // The end bar is left out: bars 7 and 8 hold 3 and 4, so the maximum is 4 although bar 9
        // holds 5.
        QCOMPARE(line.maxValue(7, 9), 4.0);
        QCOMPARE(line.minValue(8, 10), 4.0);
        QVERIFY(line.valuesAt(10).isEmpty());
        QCOMPARE(line.valuesAt(8).value(QStringLiteral("value")).toDouble(), 4.0);
        // Out of range reads give a gap, not memory past the values.
        QVERIFY(std::isnan(line.sample(5).y()));
        QCOMPARE(line.timestamp(3), 0.0);
    }

    void appliedPrices()
    {
        // The arguments are open, high, low and close. Median is (12 + 9) / 2 = 10.5; weighted
        // close counts the close twice, (12 + 9 + 2 * 11) / 4 = 10.75.
        auto bars = ChartHost::fromPrices({10}, {12}, {9}, {11});
        QCOMPARE(medianPrice(*bars).value(0), 10.5);
        QCOMPARE(typicalPrice(*bars).value(0), (9.0 + 12.0 + 11.0) / 3);
        QCOMPARE(weightedClosePrice(*bars).value(0), 10.75);
    }

    void heikinAshi()
    {
        auto bars = ChartHost::fromPrices({10, 11}, {12, 13}, {9, 10}, {11, 12});
        HeikinAshiData ha;
        ha.setSamples(bars);
        QCOMPARE(int(ha.size()), 2);
        QwtOHLCSample s0 = ha.sample(0);
        QCOMPARE(s0.open, 10.0);
        QCOMPARE(s0.high, 12.0);
        QCOMPARE(s0.low, 9.0);
        // The first bar keeps its own open, and its close is the mean of the four prices: (10 + 12
        // + 9 + 11) / 4 = 10.5.
        QCOMPARE(s0.close, 10.5);
        QwtOHLCSample s1 = ha.sample(1);
        QCOMPARE(s1.close, 11.5);
        // Later opens are the middle of the previous Heikin-Ashi bar, not of the previous raw bar:
        // (10 + 10.5) / 2 = 10.25. Each bar therefore depends on all those before it.
        QCOMPARE(s1.open, 10.25);
        QCOMPARE(s1.high, 13.0);
        QCOMPARE(s1.low, 10.0);
    }

    void heikinAshiFollowsShortHistories()
    {
        HeikinAshiData ha;
        ha.setSamples(ChartHost::fromPrices({10, 11}, {12, 13}, {9, 10}, {11, 12}));
        // One bar of another instrument: the seed bar alone, not the previous bars.
        ha.setSamples(ChartHost::fromPrices({100}, {120}, {90}, {110}));
        QCOMPARE(int(ha.size()), 1);
        QCOMPARE(ha.sample(0).open, 100.0);
        QCOMPARE(ha.sample(0).close, 105.0);
        ha.setSamples(ChartHost::fromPrices({}, {}, {}, {}));
        QCOMPARE(int(ha.size()), 0);
    }

    void barExtremes()
    {
        auto bars = ChartHost::fromPrices({1, 1, 1, 1}, {5, NaN, 7, 6}, {0.5, 0.4, NaN, 0.6}, {1, 1, 1, 1});
        CandlestickData data;
        data.setSamples(bars);
        QCOMPARE(data.maxHigh(5, 5), 0.0);
        // A negative start is clamped to bar 0. Bars 0 and 1 have highs 5 and NaN, so the result
        // is 5.
        QCOMPARE(data.maxHigh(-3, 2), 5.0);
        QCOMPARE(data.maxHigh(1, 2), 0.0);
        // The extremes skip NaN per price, not per bar: bar 1 has no high, yet its low of 0.4
        // still counts.
        QCOMPARE(data.minLow(0, 4), 0.4);
        QCOMPARE(data.priceRange(2, 4), std::make_pair(0.6, 7.0));
        // A bar with a NaN price reads as zeros.
        QCOMPARE(data.sample(1).high, 0.0);
        QCOMPARE(data.sample(1).time, 0.0);
        QCOMPARE(data.timeAt(4), 0.0);
        QCOMPARE(data.timeAt(-1), 0.0);
    }

    void boundingRectOfVisibleBars()
    {
        auto bars = ChartHost::randomWalk(200);
        CandlestickData data;
        data.setSamples(bars);
        data.setRectOfInterest(QRectF(QPointF(100, 0), QPointF(150, 1)));
        const QRectF r = data.boundingRect();
        // The rectangle runs right to left: left is the last bar, 150, and the width is -50. Top
        // holds the lowest price and bottom the highest.
        QCOMPARE(r.left(), 150.0);
        QCOMPARE(r.width(), -50.0);
        QCOMPARE(r.top(), data.minLow(100, 150));
        QCOMPARE(r.bottom(), data.maxHigh(100, 150));
    }

    void longSpansMatchAPlainScan()
    {
        // Long spans use block extremes: the results must be those of a plain scan.
        auto bars = ChartHost::randomWalk(5000, 21);
        // The gaps go in before either series is built. Lows 300 to 429 are all NaN, so the span
        // {300, 430} tests a range without any low.
        for (int i = 0; i < 5000; i += 97)
            bars->high[i] = NaN;
        for (int i = 300; i < 430; ++i)
            bars->low[i] = NaN;
        CandlestickData data;
        data.setSamples(bars);
        LineData line(bars->high, 0, -1);
        const QList<QPair<int, int>> spans{{0, 5000}, {3, 4999}, {290, 1000}, {300, 430}, {64, 128}, {1000, 1300}};
        for (const auto &span : spans) {
            const auto *h = bars->high.constData(), *l = bars->low.constData();
            const double *mh = maxElementSkippingNaN(h + span.first, h + span.second);
            const double *ml = minElementSkippingNaN(l + span.first, l + span.second);
            QCOMPARE(data.maxHigh(span.first, span.second), mh == h + span.second ? 0.0 : *mh);
            QCOMPARE(data.minLow(span.first, span.second), ml == l + span.second ? 0.0 : *ml);
            QCOMPARE(line.maxValue(span.first, span.second), mh == h + span.second ? 0.0 : *mh);
            const double *mnh = minElementSkippingNaN(h + span.first, h + span.second);
            // Dereferencing without an end check holds here because every span contains at least
            // one high that is a number.
            QCOMPARE(line.valueRange(span.first, span.second), std::make_pair(*mnh, *mh));
        }
        // A change of the values drops the cached blocks.
        QVector<double> v = line.takeValues();
        // The whole span was already queried above, so a maximum kept from then would be returned
        // instead of 99.
        v[2000] = 99;
        line.setValues(v);
        QCOMPARE(line.maxValue(0, 5000), 99.0);
    }

    void windowExtremes()
    {
        auto bars = ChartHost::randomWalk(10000, 5);
        for (int w : {1, 2, 3, 8, 9, 26, 32, 52, 4097}) {
            // The -1 marks slots that the functions leave unwritten.
            QVector<double> hi(10000, -1), lo(10000, -1), hi2(10000, -1), lo2(10000, -1);
            slidingMaxMin(bars->high.constData(), bars->low.constData(), 10000, w, hi.data(), lo.data());
            slidingMax(bars->high.constData(), 10000, w, hi2.data());
            slidingMin(bars->low.constData(), 10000, w, lo2.data());
            // The first full window ends at bar w - 1. The check takes every seventh bar, since
            // the plain scan costs w steps per bar, and moves on by one after a multiple of 97 to
            // vary the positions.
            for (int i = w - 1; i < 10000; i += (i % 97 == 0 ? 1 : 7)) {
                double h = bars->high[i], l = bars->low[i];
                for (int k = i - w + 1; k <= i; ++k) {
                    h = std::max(h, bars->high[k]);
                    l = std::min(l, bars->low[k]);
                }
                QCOMPARE(hi[i], h);
                QCOMPARE(lo[i], l);
                QCOMPARE(hi2[i], h);
                QCOMPARE(lo2[i], l);
            }
            // The slot just before the first full window must still hold -1. With w = 1 there is
            // no such slot, so that case passes by the second condition.
            QCOMPARE(hi[w - 2 < 0 ? 0 : std::max(0, w - 2)] == -1 || w == 1, true);
        }
    }

    void volumeIsWholeNumber()
    {
        auto bars = ChartHost::fromPrices({1}, {2}, {0.5}, {1.5});
        bars->volume[0] = 1234.9;
        CandlestickData data;
        data.setSamples(bars);
        const QVariantMap m = data.valuesAt(0);
        QCOMPARE(m.value(QStringLiteral("volume")).type(), QVariant::Int);
        // The fraction is cut off, not rounded: 1234.9 becomes 1234.
        QCOMPARE(m.value(QStringLiteral("volume")).toInt(), 1234);
        QVERIFY(data.valuesAt(1).isEmpty());
    }
};

VANTOREL_TEST_CLASS(tst_Series)
#include "tst_Series.moc"

/*
 * Checks the conversions between a bar's index and its time, the clamped conversions from double
 * to int, the candle helpers, the parsing of interval codes and the data tip records. A slot
 * ending in _data fills a table, and Qt Test runs the slot of the same name once for each row.
 * Several index tests share one series of four times, whose last gap of 2000 is the step for
 * everything beyond its ends. The cases dwell on the borders: half steps, equal times, series too
 * short to extrapolate, NaN, infinity and values outside int.
 */
#include "common/TestMain.h"

#include "chart/BarTime.h"
#include "chart/DataInterval.h"
#include "chart/DataTipData.h"
#include "marketdata/TACandles.h"

#include <QTest>

#include <limits>

using namespace hvdata::marketdata;

// The series has gaps of 1000, 1000 and 2000, so a step taken from the first gap gives other
// results than one taken from the last. The rows expect the last: the bar before the first lies at
// 1000 - 2000 = -1000, not at 0.
class tst_BarTime : public QObject
{
    Q_OBJECT

    const QVector<double> times{1000, 2000, 3000, 5000};

private slots:
    void timeAt_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<double>("time");
        QTest::newRow("inside") << 2 << 3000.0;
        QTest::newRow("one after") << 4 << 7000.0;
        // Index 6 is three steps after the last bar, index 3: 5000 + 3 * 2000 = 11000.
        QTest::newRow("three after") << 6 << 11000.0;
        QTest::newRow("before") << -1 << -1000.0;
    }
    void timeAt()
    {
        QFETCH(int, index);
        QFETCH(double, time);
        QCOMPARE(barTimeAt(times, index), time);
    }

    void indexOf_data()
    {
        QTest::addColumn<double>("time");
        QTest::addColumn<bool>("extrapolate");
        QTest::addColumn<int>("index");
        // Inside the series a time between two bars belongs to the later one, so 4000 gives the
        // bar at 5000.
        QTest::newRow("between takes later") << 4000.0 << false << 3;
        QTest::newRow("exact") << 3000.0 << false << 2;
        QTest::newRow("first bar exactly") << 1000.0 << false << 0;
        QTest::newRow("first bar exactly, may extrapolate") << 1000.0 << true << 0;
        QTest::newRow("last bar exactly") << 5000.0 << false << 3;
        QTest::newRow("after, no extrapolation") << 6000.0 << false << -1;
        // Past the end the index is 3 + (time - 5000) / 2000, rounded half up: 6000 gives 3.5 and
        // so 4, 8000 gives 4.5 and so 5.
        QTest::newRow("after half gap rounds up") << 6000.0 << true << 4;
        QTest::newRow("after 1.5 gaps") << 8000.0 << true << 5;
        QTest::newRow("before -0.25") << 500.0 << true << 0;
        // Before the start the steps count from bar 0: (-4000 - 1000) / 2000 = -2.5. Half up means
        // towards the larger number, so -2 and not -3.
        QTest::newRow("before -2.5 rounds up") << -4000.0 << true << -2;
        // NaN and infinity have no index even with extrapolation allowed, while 1e300 is finite
        // and ends at the limit of int.
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << true << -1;
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << true << -1;
        QTest::newRow("huge clamps") << 1e300 << true << std::numeric_limits<int>::max();
        QTest::newRow("huge negative clamps") << -1e300 << true << std::numeric_limits<int>::min();
    }
    void indexOf()
    {
        QFETCH(double, time);
        QFETCH(bool, extrapolate);
        QFETCH(int, index);
        QCOMPARE(barIndexOf(times, time, extrapolate), index);
    }

    // Whether there is an index is said apart from the index, which may be -1 itself.
    void explicitIndex_data()
    {
        // In the rows without an index the last column is only a filler; the test does not compare
        // with it.
        QTest::addColumn<QVector<double>>("series");
        QTest::addColumn<double>("time");
        QTest::addColumn<bool>("extrapolate");
        QTest::addColumn<bool>("found");
        QTest::addColumn<int>("index");
        QTest::newRow("inside") << times << 3000.0 << false << true << 2;
        QTest::newRow("first bar exactly") << times << 1000.0 << false << true << 0;
        // An exact hit needs no step, so two bars are enough here although extrapolation is
        // allowed.
        QTest::newRow("first of two bars exactly") << QVector<double>{1000, 2000} << 1000.0 << true << true << 0;
        QTest::newRow("first of bars sharing its time") << QVector<double>{1000, 1000, 2000, 3000} << 1000.0 << true
                                                        << true << 0;
        QTest::newRow("one gap before is bar -1") << times << -1000.0 << true << true << -1;
        QTest::newRow("after, no extrapolation") << times << 6000.0 << false << false << 0;
        QTest::newRow("NaN") << times << std::numeric_limits<double>::quiet_NaN() << true << false << 0;
        QTest::newRow("infinite") << times << std::numeric_limits<double>::infinity() << true << false << 0;
        QTest::newRow("three bars") << QVector<double>{1000, 2000, 3000} << 9000.0 << true << false << 0;
        // A single bar gives no index when extrapolation is asked for, not even for its own time.
        QTest::newRow("one bar") << QVector<double>{1000} << 1000.0 << true << false << 0;
        // The last two times are equal, so the step is 0 and cannot be divided by. A time inside
        // the series is still found, at the first of the equal bars.
        QTest::newRow("repeated times, after") << QVector<double>{1000, 2000, 2000, 2000} << 5000.0 << true << false << 0;
        QTest::newRow("repeated times, before") << QVector<double>{1000, 2000, 2000, 2000} << 0.0 << true << false << 0;
        QTest::newRow("repeated times, inside") << QVector<double>{1000, 2000, 2000, 2000} << 2000.0 << true << true << 1;
    }
    void explicitIndex()
    {
        QFETCH(QVector<double>, series);
        QFETCH(double, time);
        QFETCH(bool, extrapolate);
        QFETCH(bool, found);
        QFETCH(int, index);
        // A value that no row expects shows that result is left untouched when there is no index.
        int result = 12345;
        QCOMPARE(barIndexOf(series, time, extrapolate, &result), found);
        QCOMPARE(result, found ? index : 12345);
    }

    void clampedConversions_data()
    {
        constexpr int lowest = std::numeric_limits<int>::min();
        constexpr int highest = std::numeric_limits<int>::max();
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("truncated");
        QTest::addColumn<int>("rounded");
        QTest::newRow("inside") << 12.7 << 12 << 13;
        QTest::newRow("half rounds up") << 2.5 << 2 << 3;
        // Half up is floor(value + 0.5): -2.5 becomes -2, while -2.7 becomes floor(-2.2) = -3.
        // Truncation goes towards zero and gives -2 for both.
        QTest::newRow("negative half rounds up") << -2.5 << -2 << -2;
        QTest::newRow("negative truncates to zero") << -2.7 << -2 << -3;
        // Both limits of int are exact as double, so these four rows hold the last values that fit
        // and the first that do not.
        QTest::newRow("largest int") << 2147483647.0 << highest << highest;
        QTest::newRow("just above") << 2147483648.0 << highest << highest;
        QTest::newRow("smallest int") << -2147483648.0 << lowest << lowest;
        QTest::newRow("just below") << -2147483649.0 << lowest << lowest;
        QTest::newRow("huge") << 1e300 << highest << highest;
        QTest::newRow("huge negative") << -1e300 << lowest << lowest;
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << highest << highest;
        QTest::newRow("negative infinite") << -std::numeric_limits<double>::infinity() << lowest << lowest;
        // NaN compares false with every number and so slips through plain limit checks. Casting it
        // to int is undefined, so both conversions must settle on the lowest int.
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << lowest << lowest;
    }
    void clampedConversions()
    {
        QFETCH(double, value);
        QFETCH(int, truncated);
        QFETCH(int, rounded);
        QCOMPARE(truncateClamped(value), truncated);
        QCOMPARE(roundHalfUpClamped(value), rounded);
    }

    // Three bars are too few to extrapolate from: a time outside them comes out as 0 and an index
    // as -1. The four of the shared series are enough.
    void shortSeries()
    {
        const QVector<double> three{1000, 2000, 3000};
        QCOMPARE(barTimeAt(three, 5), 0.0);
        QCOMPARE(barTimeAt(three, -1), 0.0);
        QCOMPARE(barIndexOf(three, 9000, true), -1);
        QCOMPARE(barIndexOf(QVector<double>{1000}, 1000, true), -1);
    }

    void zeroGapGivesNoIndex()
    {
        // Repeated times: no spacing to extrapolate with.
        const QVector<double> flat{1000, 2000, 2000, 2000};
        QCOMPARE(barIndexOf(flat, 5000, true), -1);
        QCOMPARE(barIndexOf(flat, 0, true), -1);
        QCOMPARE(barIndexOf(flat, 2000, true), 1);
    }

    // A null pointer and an empty set of candles must behave alike: no bars, and no time
    // contained.
    void candleHelpers()
    {
        QSharedPointer<TACandles> none;
        QVERIFY(!candlesContainTime(none, 1000));
        QCOMPARE(candleCount(none), 0);
        QSharedPointer<TACandles> empty = makeEmptyCandles();
        QVERIFY(!empty.isNull());
        QCOMPARE(candleCount(empty), 0);
        QVERIFY(!candlesContainTime(empty, 1000));
        auto c = makeEmptyCandles();
        c->timestamp = times;
        c->open = QVector<double>(4, 1.0);
        QCOMPARE(candleCount(c), 4);
        // Both ends of the series count as contained, one unit outside either does not.
        QVERIFY(!candlesContainTime(c, 999));
        QVERIFY(candlesContainTime(c, 1000));
        QVERIFY(candlesContainTime(c, 5000));
        QVERIFY(!candlesContainTime(c, 5001));
        // Beyond the end, candles follow the rules of the plain series: 5000 + 2000 = 7000, and
        // 6000 rounds up to index 4.
        QCOMPARE(candleTimeAt(c, 4), 7000.0);
        QCOMPARE(candleIndexOf(c, 6000, true), 4);
    }

    // Case matters: m is a minute and M a month. D, W, M and Y may stand alone and then count 1,
    // while m, H and Q need a number.
    void parse_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("unit");
        QTest::addColumn<int>("count");
        QTest::newRow("m5") << "m5" << true << int(Minute) << 5;
        QTest::newRow("H1") << "H1" << true << int(Hour) << 1;
        QTest::newRow("D") << "D" << true << int(Day) << 1;
        QTest::newRow("Y") << "Y" << true << int(Year) << 1;
        QTest::newRow("M") << "M" << true << int(Month) << 1;
        QTest::newRow("W") << "W" << true << int(Week) << 1;
        QTest::newRow("t1") << "t1" << true << int(Tick) << 1;
        QTest::newRow("s30") << "s30" << true << int(Second) << 30;
        QTest::newRow("Q1") << "Q1" << true << int(Quarter) << 1;
        QTest::newRow("Q alone") << "Q" << false << -1 << -1;
        QTest::newRow("H alone") << "H" << false << -1 << -1;
        // The count is written even where the code is refused: x5 leaves 5 with the unit
        // untouched, m0 leaves 0 and m-5 leaves -5. Callers must go by the return value, not by
        // the count.
        QTest::newRow("unknown unit") << "x5" << false << -1 << 5;
        QTest::newRow("mm") << "mm" << false << -1 << -1;
        QTest::newRow("m") << "m" << false << -1 << -1;
        QTest::newRow("empty") << "" << false << -1 << -1;
        QTest::newRow("count 0") << "m0" << false << -1 << 0;
        QTest::newRow("negative count") << "m-5" << false << -1 << -5;
    }
    void parse()
    {
        QFETCH(QString, code);
        QFETCH(bool, ok);
        QFETCH(int, unit);
        QFETCH(int, count);
        // The rows expect -1 wherever the parser writes nothing, so both start with it.
        int u = -1, c = -1;
        QCOMPARE(parseDataInterval(code, &u, &c), ok);
        QCOMPARE(u, unit);
        QCOMPARE(c, count);
    }

    // Unset must be told from set. The time spec reads as UTC before anyone sets it, so only
    // hasTimeSpec() tells that default from a chosen UTC.
    void dataTipRecords()
    {
        DataTipValue v;
        v.setName(QStringLiteral("Open"));
        QVERIFY(!v.hasValue());
        QVERIFY(!v.hasColor());
        QVERIFY(!v.color().isValid());
        v.setValue(1.5);
        QVERIFY(v.hasValue());
        DataTipData d;
        QVERIFY(!d.hasTimeSpec());
        QCOMPARE(d.timeSpec(), Qt::UTC);
        d.setTimeSpec(Qt::LocalTime);
        QVERIFY(d.hasTimeSpec());
        d.setRows({v});
        QCOMPARE(d.rows().size(), 1);
    }
};

VANTOREL_TEST_CLASS(tst_BarTime)
#include "tst_BarTime.moc"

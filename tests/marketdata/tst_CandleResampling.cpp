/*
 * Tests candle and tick resampling in two ways: small series whose buckets can be worked out by
 * hand, and long seeded random walks compared row by row with the reference resamplers. The small
 * cases pin down the edges, such as a partial first period, an unfinished last one, empty input
 * and the weekend break. The random walks cover many resolutions, with and without weekends. A
 * final test runs the candle task at two input sizes and checks on which thread its result
 * arrives.
 */
#include "common/TestMain.h"

#include "ReferenceResampling.h"
#include "marketdata/CandleResampling.h"
#include "marketdata/ResampleCandlesTask.h"
#include "marketdata/ResampleTicksTask.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

using namespace haverlund::brokerconnect;

namespace {

qint64 utc(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs).toUTC().toMSecsSinceEpoch();
}

// m1 bars from `first` on, one per minute; bar i has open 100 + i and volume 1.
QSharedPointer<TACandles> minuteBars(qint64 first, int count, qint64 step = 60000)
{
    auto c = QSharedPointer<TACandles>::create();
    for (int i = 0; i < count; ++i)
        c->append(TACandle(100 + i, 100.5 + i, 99.5 + i, 100.25 + i, 1, 0, double(first + i * step)));
    return c;
}

// Each bar opens at the previous close, with its high at or above both ends of the body and its
// low at or below them. The same seed gives the same series, so a differing row can be found
// again.
QSharedPointer<TACandles> randomWalk(qint64 first, int count, qint64 step, quint32 seed)
{
    QRandomGenerator rng(seed);
    auto c = QSharedPointer<TACandles>::create();
    c->reserve(count);
    double price = 1.1;
    for (int i = 0; i < count; ++i) {
        const double o = price;
        price += (rng.generateDouble() - 0.5) * 0.001;
        const double h = std::max(o, price) + rng.generateDouble() * 0.0005;
        const double l = std::min(o, price) - rng.generateDouble() * 0.0005;
        c->append(TACandle(o, h, l, price, rng.bounded(100), 0, double(first + i * step)));
    }
    return c;
}

void compareSeries(const TACandles &actual, const TACandles &expected)
{
    // A size mismatch returns from this helper before the loop, so the index below is valid in
    // both series.
    QCOMPARE(actual.size(), expected.size());
    for (int i = 0; i < actual.size(); ++i) {
        if (actual.at(i) != expected.at(i))
            QFAIL(qPrintable(QStringLiteral("row %1 differs").arg(i)));
    }
}

} // namespace

class tst_CandleResampling : public QObject
{
    Q_OBJECT

private slots:
    void leadingPartialPeriod()
    {
        // m1 10:03 .. 10:17 to m5: 10:03 and 10:04 are dropped; buckets 10:05, 10:10, 10:15.
        const auto in = minuteBars(utc("2024-03-05T10:03:00.000Z"), 15);
        // Index 2 is the 10:05 bar, the first row that starts a period whose beginning the input
        // covers.
        QCOMPARE(firstFullPeriodIndex(in->timestamp, QStringLiteral("m5")), 2);
        const auto out = resampleCandles(in, QStringLiteral("m5"), true);
        QCOMPARE(out->size(), 3);
        QCOMPARE(qint64(out->timestamp.at(0)), utc("2024-03-05T10:05:00.000Z"));
        QCOMPARE(qint64(out->timestamp.at(2)), utc("2024-03-05T10:15:00.000Z"));
        // 10:05 .. 10:09 = bars 2 .. 6
        QCOMPARE(out->at(0), TACandle(102, 106.5, 101.5, 106.25, 5, 0, out->timestamp.at(0)));
        // the last bucket holds 10:15 .. 10:17 = bars 12 .. 14
        QCOMPARE(out->at(2), TACandle(112, 114.5, 111.5, 114.25, 3, 0, out->timestamp.at(2)));
    }

    // The input starts on the hour, so no bar is dropped. Bars 0 to 59 fill one bucket that no
    // later row closes, and it must still be written: open 100, close 100.25 + 59 = 159.25.
    void onePeriod()
    {
        const auto in = minuteBars(utc("2024-03-05T10:00:00.000Z"), 60);
        const auto out = resampleCandles(in, QStringLiteral("H1"), true);
        QCOMPARE(out->size(), 1);
        QCOMPARE(out->at(0).open, 100.0);
        QCOMPARE(out->at(0).close, 159.25);
        QCOMPARE(out->at(0).volume, 60.0);
    }

    // Bars at 10:01, 10:02 and 10:03 never reach a new m5 start, so there is no full period. The
    // result is then an empty series and not a null pointer, as the size calls require.
    void noFullPeriod()
    {
        const auto in = minuteBars(utc("2024-03-05T10:01:00.000Z"), 3);
        QCOMPARE(firstFullPeriodIndex(in->timestamp, QStringLiteral("m5")), -1);
        QCOMPARE(resampleCandles(in, QStringLiteral("m5"), true)->size(), 0);
        QCOMPARE(resampleCandles(QSharedPointer<TACandles>::create(), QStringLiteral("m5"), true)->size(), 0);
        QCOMPARE(firstFullPeriodIndex({}, QStringLiteral("m5")), -1);
    }

    void ticksOnBoundary()
    {
        // The first tick lies on a 5-second boundary: the first bucket, opening at 0, goes.
        auto ticks = QSharedPointer<TACandles>::create();
        const qint64 t0 = utc("2024-03-05T10:00:00.000Z");
        // Only the close carries the price. The open is 0 and the low lies 0.1 above it, so
        // reading either of them would spoil the expected candles.
        const double prices[] = {1.0, 1.2, 0.9, 1.1, 1.3, 1.25};
        const int at[] = {0, 1000, 4000, 5000, 7000, 10500};
        for (int i = 0; i < 6; ++i)
            ticks->append(TACandle(0, prices[i], prices[i] + 0.1, prices[i], 0, 0, double(t0 + at[i])));
        const auto out = resampleTicks(ticks, QStringLiteral("s5"), true);
        QCOMPARE(out->size(), 2);
        // bucket 10:00:05 opens at the close of 10:00:00 (0.9)
        QCOMPARE(out->at(0), TACandle(0.9, 1.3, 0.9, 1.3, 2, 0, double(t0 + 5000)));
        // The single tick at 10:00:10.5 still makes a full candle: it opens at the previous close
        // 1.3 and falls to 1.25, and the bar is stamped with the period start 10:00:10.
        QCOMPARE(out->at(1), TACandle(1.3, 1.3, 1.25, 1.25, 1, 0, double(t0 + 10000)));
    }

    void ticksWithLeadingPartial()
    {
        auto ticks = QSharedPointer<TACandles>::create();
        const qint64 t0 = utc("2024-03-05T10:00:03.000Z");
        const double prices[] = {1.0, 1.1, 1.2, 1.15};
        // The ticks fall at 3, 4, 5.5 and 6 seconds. The third opens the 10:00:05 bucket although
        // it is not on the boundary itself, since a tick from an earlier period precedes it.
        const int at[] = {0, 1000, 2500, 3000};
        for (int i = 0; i < 4; ++i)
            ticks->append(TACandle(0, prices[i], prices[i], prices[i], 0, 0, double(t0 + at[i])));
        const auto out = resampleTicks(ticks, QStringLiteral("s5"), true);
        // the seed (close 1.1) opens the 10:00:05 bucket
        QCOMPARE(out->size(), 1);
        // The high and low include the opening price 1.1, which is why the low is 1.1 although the
        // lowest tick in the bucket is 1.15. The volume counts the two ticks.
        QCOMPARE(out->at(0), TACandle(1.1, 1.2, 1.1, 1.15, 2, 0, double(utc("2024-03-05T10:00:05.000Z"))));
    }

    void weekends_data()
    {
        QTest::addColumn<bool>("includeWeekends");
        QTest::addColumn<int>("expectedBars");
        // Friday 20:00 UTC to Sunday 23:59 UTC in winter: the break is Fri 22:00 .. Sun 22:00.
        QTest::newRow("without") << false << 4;
        QTest::newRow("with") << true << 52;
    }

    // The input spans 52 hours. Without weekends only the hours Friday 20:00 and 21:00 and Sunday
    // 22:00 and 23:00 remain, which gives 4 bars.
    void weekends()
    {
        QFETCH(bool, includeWeekends);
        QFETCH(int, expectedBars);
        const auto in = minuteBars(utc("2024-01-12T20:00:00.000Z"), 52 * 60);
        const auto out = resampleCandles(in, QStringLiteral("H1"), includeWeekends);
        QCOMPARE(out->size(), expectedBars);
        // The two bars on either side of the break sit next to each other; no empty bars fill the
        // gap.
        if (!includeWeekends) {
            QCOMPARE(qint64(out->timestamp.at(1)), utc("2024-01-12T21:00:00.000Z"));
            QCOMPARE(qint64(out->timestamp.at(2)), utc("2024-01-14T22:00:00.000Z"));
        }
    }

    void matchesReference_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("includeWeekends");
        // m1 from m1 bars: the resolution they already have.
        for (const char *code : {"m1", "m5", "m30", "H1", "H4", "H12", "D1", "W1", "M1"}) {
            // The suffix keeps row names unique, as each code is run twice.
            QTest::newRow(QByteArray(code).append(" weekends").constData()) << QString::fromLatin1(code) << true;
            QTest::newRow(QByteArray(code).append(" trading").constData()) << QString::fromLatin1(code) << false;
        }
    }

    void matchesReference()
    {
        // The walk starts at 13:17, inside a period for all codes longer than m1, so the dropping
        // of a partial first period is compared as well. 300000 minutes are about 208 days, which
        // brings W1 and M1 several full periods.
        QFETCH(QString, code);
        QFETCH(bool, includeWeekends);
        // About seven months of m1 bars across both daylight-saving changes.
        const auto in = randomWalk(utc("2023-10-01T13:17:00.000Z"), 300000, 60000, 7);
        compareSeries(*resampleCandles(in, code, includeWeekends), reference::resampleCandles(*in, code, includeWeekends));
    }

    void ticksMatchReference_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("includeWeekends");
        for (const char *code : {"s1", "s5", "s30", "m1"}) {
            QTest::newRow(QByteArray(code).append(" weekends").constData()) << QString::fromLatin1(code) << true;
            QTest::newRow(QByteArray(code).append(" trading").constData()) << QString::fromLatin1(code) << false;
        }
    }

    void ticksMatchReference()
    {
        // 300000 ticks of 0.7 s last 58 hours and 20 minutes, from half an hour before the break
        // until Monday 07:50 UTC. The odd 123 ms keep the first tick off a period start.
        QFETCH(QString, code);
        QFETCH(bool, includeWeekends);
        // Ticks every 0.7 s across a weekend.
        const auto in = randomWalk(utc("2024-01-12T21:30:00.123Z"), 300000, 700, 3);
        compareSeries(*resampleTicks(in, code, includeWeekends), reference::resampleTicks(*in, code, includeWeekends));
    }

    void tasksReportOnTheirThread_data()
    {
        QTest::addColumn<int>("rows");
        QTest::newRow("in the calling thread") << 99;
        QTest::newRow("on the pool") << 100;
    }

    void tasksReportOnTheirThread()
    {
        QFETCH(int, rows);
        // The task has no parent; the deleteLater connection below frees it after it finishes, so
        // it must not be touched after the wait.
        auto *task = new ResampleCandlesTask;
        QThread *reportedOn = nullptr;
        QSharedPointer<TACandles> result;
        // Passing this object as context makes the lambda run on the test's thread, even if the
        // signal is emitted on another one.
        connect(task, &ResampleCandlesTask::requestFinished, this, [&](QSharedPointer<TACandles> s) {
            reportedOn = QThread::currentThread();
            result = s;
        });
        // The spy and both connections are set up before run, because a task that works in the
        // calling thread may emit before run returns.
        QSignalSpy finished(task, &ResampleCandlesTask::finished);
        connect(task, &ResampleCandlesTask::finished, task, &QObject::deleteLater);
        task->run(minuteBars(utc("2024-03-05T10:00:00.000Z"), rows), QStringLiteral("m5"), true);
        // Waiting spins the event loop, which delivers signals queued from another thread. The
        // checks below need the result to have arrived by the time finished is counted.
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(reportedOn, QThread::currentThread());
        // Rounds up, since a partly filled last bucket counts: 99 rows give 103 / 5 = 20, and 100
        // rows give 104 / 5 = 20.
        QCOMPARE(result->size(), (rows + 4) / 5);
    }
};

VANTOREL_TEST_CLASS(tst_CandleResampling)
#include "tst_CandleResampling.moc"

/*
 * Checks how PrepareCandlesTask turns a snapshot reader's rows into candles for the bid, ask or
 * mid side, with or without resampling to a longer interval. Tests fill a fake reader with minute
 * bars, and most pass it to a helper that runs one task and gathers its signals into a plain
 * struct to compare. The side selection is tested on the parsing function directly, with no task
 * or event loop. Both ways a request can end are covered: candles, or an error code with no
 * samples.
 */
#include "common/TestMain.h"

#include "FakeSnapshotReader.h"
#include "marketdata/CandleParsing.h"
#include "marketdata/PrepareCandlesTask.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

using haverlund::brokerconnect::PrepareCandlesTask;

namespace {
// Milliseconds since the epoch. The text needs its trailing Z: without a zone Qt reads it as local
// time, and the result would depend on the machine.
qint64 utc(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs).toUTC().toMSecsSinceEpoch();
}

// The -1 defaults differ from the 0 a task reports for no last bar, so a signal that never came
// cannot pass for that answer.
struct Outcome
{
    QString id;
    QSharedPointer<TACandles> samples;
    double lastBarTime = -1;
    double lastBarVolume = -1;
    int error = 0;
    QThread *thread = nullptr;
    bool finished = false;
};

Outcome runTask(IBCMarketDataSnapshotResponseReader *reader, HistoricalOffer::Price side, const QString &interval,
                bool resample, bool includeWeekends = true)
{
    Outcome out;
    auto *task = new PrepareCandlesTask;
    // Connected without a context object, the lambda runs in whichever thread emits the signal, so
    // the thread recorded here is the emitting one.
    QObject::connect(task, &PrepareCandlesTask::requestFinished,
                     [&](QString id, QSharedPointer<TACandles> s, double t, double v) {
                         out.id = id;
                         out.samples = s;
                         out.lastBarTime = t;
                         out.lastBarVolume = v;
                         out.thread = QThread::currentThread();
                     });
    QObject::connect(task, &PrepareCandlesTask::requestFailed, [&](QString id, int code) {
        out.id = id;
        out.error = code;
        out.thread = QThread::currentThread();
    });
    QObject::connect(task, &PrepareCandlesTask::finished, [&] { out.finished = true; });
    QObject::connect(task, &PrepareCandlesTask::finished, task, &QObject::deleteLater);
    // Every connection is made before this call, so a task that finishes inside run() is still
    // noticed.
    task->run(reader, side, QStringLiteral("REQ"), interval, resample, includeWeekends);
    // The wait processes events, which lets a result prepared on another thread come back to this
    // one.
    if (!QTest::qWaitFor([&] { return out.finished; }, 10000))
        qWarning("prepare task timed out");
    return out;
}
} // namespace

class tst_PrepareCandlesTask : public QObject
{
    Q_OBJECT

private slots:
    void sizes_data()
    {
        QTest::addColumn<int>("rows");
        QTest::newRow("299 rows, in the calling thread") << 299;
        QTest::newRow("300 rows, on the pool") << 300;
        QTest::newRow("5000 rows resampled") << 5000;
    }

    void sizes()
    {
        QFETCH(int, rows);
        BCPtr<FakeSnapshotReader> reader(FakeSnapshotReader::minuteBars(utc("2025-01-15T10:00:00Z"), rows));
        // Thirty seconds into the last bar: with 299 rows that bar starts at 14:58:00 and the time
        // is 14:58:30.
        reader->lastBarTime = msToOleDate(utc("2025-01-15T10:00:30Z") + (rows - 1) * 60000LL);
        reader->lastBarVolume = 42;
        const Outcome out = runTask(reader, HistoricalOffer::Bid, QStringLiteral("m1"), false);
        QVERIFY(out.finished);
        QCOMPARE(out.id, QStringLiteral("REQ"));
        // Holds for every row count: work done on the pool must still be announced in the thread
        // that called run().
        QCOMPARE(out.thread, QThread::currentThread());
        QCOMPARE(out.samples->size(), rows);
        QCOMPARE(out.lastBarVolume, 42.0);
        QCOMPARE(qint64(out.lastBarTime), utc("2025-01-15T10:00:30Z") + (rows - 1) * 60000LL);
        const FakeSnapshotReader::Row &r = reader->rows.first();
        QCOMPARE(out.samples->at(0),
                 TACandle(r.bidOpen, r.bidHigh, r.bidLow, r.bidClose, 10, 0, double(utc("2025-01-15T10:00:00Z"))));
    }

    void lastBarTimeBelowOneIsNone()
    {
        BCPtr<FakeSnapshotReader> reader(FakeSnapshotReader::minuteBars(utc("2025-01-15T10:00:00Z"), 5));
        reader->lastBarTime = 0.5;
        QCOMPARE(runTask(reader, HistoricalOffer::Bid, QStringLiteral("m1"), false).lastBarTime, 0.0);
    }

    void sides_data()
    {
        QTest::addColumn<int>("side");
        QTest::addColumn<double>("open");
        QTest::addColumn<double>("close");
        // Mid is the mean of the two sides: the open is (1.1 + 1.1002) / 2 = 1.1001.
        QTest::newRow("bid") << 0 << 1.1 << 1.1001;
        QTest::newRow("ask") << 1 << 1.1002 << 1.1003;
        QTest::newRow("mid") << 2 << 1.1001 << 1.1002;
    }

    void sides()
    {
        QFETCH(int, side);
        QFETCH(double, open);
        QFETCH(double, close);
        BCPtr<FakeSnapshotReader> reader(FakeSnapshotReader::minuteBars(utc("2025-01-15T10:00:00Z"), 3));
        const auto s = haverlund::brokerconnect::candlesFromReader(reader, side);
        QVERIFY(qFuzzyCompare(s->open.first(), open));
        QVERIFY(qFuzzyCompare(s->close.first(), close));
        // A side outside 0 to 2 gives a null pointer, not an empty series.
        QVERIFY(!haverlund::brokerconnect::candlesFromReader(reader, 3));
    }

    void ticks()
    {
        BCPtr<FakeSnapshotReader> reader(FakeSnapshotReader::minuteBars(utc("2025-01-15T10:00:00Z"), 3));
        reader->bars = false;
        // A valid time and volume are set on purpose: for ticks both must be dropped and come back
        // as 0.
        reader->lastBarTime = msToOleDate(utc("2025-01-15T10:00:00Z"));
        reader->lastBarVolume = 9;
        const Outcome out = runTask(reader, HistoricalOffer::Mid, QStringLiteral("t1"), false);
        QCOMPARE(out.lastBarTime, 0.0);
        QCOMPARE(out.lastBarVolume, 0.0);
        const TACandle t = out.samples->at(0);
        // bid in high, ask in low, the mid in close
        QCOMPARE(t.high, 1.1001);
        QCOMPARE(t.low, 1.1003);
        QVERIFY(qFuzzyCompare(t.close, 1.1002));
        QCOMPARE(t.open, 0.0);
    }

    void resampled()
    {
        // Minutes 10:03 to 10:17 give bars at 10:05, 10:10 and 10:15. The two minutes before 10:05
        // are dropped because their period's start is missing, while the last bar stays although
        // it holds only three minutes.
        BCPtr<FakeSnapshotReader> reader(FakeSnapshotReader::minuteBars(utc("2025-01-15T10:03:00Z"), 15));
        const Outcome out = runTask(reader, HistoricalOffer::Bid, QStringLiteral("m5"), true);
        QCOMPARE(out.samples->size(), 3);
        QCOMPARE(qint64(out.samples->timestamp.first()), utc("2025-01-15T10:05:00Z"));
    }

    void emptyAfterResamplingFails()
    {
        // Minutes 10:01 to 10:03 include no start of a five-minute period, so resampling leaves
        // nothing and the task fails with code 1, as it does for a reader without rows.
        BCPtr<FakeSnapshotReader> reader(FakeSnapshotReader::minuteBars(utc("2025-01-15T10:01:00Z"), 3));
        const Outcome out = runTask(reader, HistoricalOffer::Bid, QStringLiteral("m5"), true);
        QCOMPARE(out.error, 1);
        QVERIFY(!out.samples);
        BCPtr<FakeSnapshotReader> none(new FakeSnapshotReader);
        QCOMPARE(runTask(none, HistoricalOffer::Bid, QStringLiteral("m1"), false).error, 1);
    }
};

VANTOREL_TEST_CLASS(tst_PrepareCandlesTask)
#include "tst_PrepareCandlesTask.moc"

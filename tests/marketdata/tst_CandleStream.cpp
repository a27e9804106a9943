/*
 * Drives a CandleStream through a mediator and a fake handler that records requests, subscriptions
 * and cancellations. Setting the symbol sends the first request; a test then plays the server by
 * finishing or failing a request, or by pushing a price, and checks the series, the signals and
 * what was asked next. The cases follow a stream's life: first load, live ticks, gaps, paging back
 * to the bar limit, volume counting, and changes of interval, symbol and connection. The last one
 * checks that destruction gives everything back.
 */
#include "common/TestMain.h"

#include "FakePriceHistoryHandler.h"
#include "marketdata/CandleStream.h"
#include "marketdata/PriceHistoryMediator.h"

#include <QSignalSpy>
#include <QTest>

using namespace hvdata;
using namespace hvdata::marketdata;

namespace {

const QString kFeed = QStringLiteral("Haverlund");
const QString kSymbol = QStringLiteral("EUR/USD");

qint64 utc(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs).toUTC().toMSecsSinceEpoch();
}

// `count` bars of `step` ms ending with the bar that starts at `last`.
QSharedPointer<TACandles> bars(qint64 last, int count, qint64 step = 60000, double volume = 10)
{
    auto c = QSharedPointer<TACandles>::create();
    // i counts steps back from the newest bar, so the rows come out in ascending time. Opens rise
    // by 0.0001 per bar: with 300 bars the oldest opens at 1.1001 and the newest at 1.13.
    for (int i = count - 1; i >= 0; --i) {
        const double o = 1.1 + 0.0001 * (count - i);
        c->append(TACandle(o, o + 0.0005, o - 0.0005, o + 0.0002, volume, 0, double(last - i * step)));
    }
    return c;
}

// A connected stream with one request already waiting. The members are destroyed in reverse order,
// so the stream goes first, while the mediator and handler it uses still exist; keep it last.
struct Fixture
{
    FakePriceHistoryHandler handler;
    PriceHistoryMediator mediator;
    CandleStream stream{&mediator};

    explicit Fixture(const QString &interval = QStringLiteral("m1"))
    {
        // State, precision and handler must be in place before the symbol is set, because that
        // call subscribes and loads. The interval comes first so that only one request is sent.
        handler.state = session::ChartConnected;
        handler.precisions.insert(kSymbol, SymbolPrecision{0.0001, 0.00001});
        mediator.registerHandler(&handler, kFeed);
        mediator.setDefaultDataFeed(kFeed);
        stream.setInterval(interval);
        stream.setChartSymbol(fx::ChartSymbol(kSymbol, kFeed));
    }

    // Answers the newest request with the given page.
    void answer(QSharedPointer<TACandles> page, const QString &next = QString(), double lastBarTime = 0,
                double lastBarVolume = 0)
    {
        // Addresses the request by its id. Tests that answer an older request or a follow-up page
        // call finish themselves.
        handler.finish(handler.requests.last().id, page, next, lastBarTime, lastBarVolume);
    }

    void tick(double bid, qint64 time, int volume = 1)
    {
        PriceUpdate p;
        p.symbol = kSymbol;
        p.bid = bid;
        p.ask = bid + 0.0002;
        p.volume = volume;
        p.time = time;
        handler.price(p);
    }
};

} // namespace

class tst_CandleStream : public QObject
{
    Q_OBJECT

private slots:
    void loadsNewestBars()
    {
        Fixture f;
        QCOMPARE(f.handler.requests.size(), 1);
        const auto &r = f.handler.requests.first();
        QCOMPARE(r.interval, QStringLiteral("m1"));
        QCOMPARE(r.count, 300);
        // Both ends are left open: the first load asks for the newest 300 bars, not for a range.
        QVERIFY(!r.from.isValid());
        QVERIFY(!r.to.isValid());
        QCOMPARE(f.handler.subscriptions.value(kSymbol), 1);
        // The digits come from the first precision value, 0.0001; the second, 0.00001, would give
        // 5.
        QCOMPARE(f.stream.displayDigits(), 4);
        QCOMPARE(f.stream.pointSize(), 0.0001);

        QSignalSpy changed(&f.stream, &CandleStream::samplesChanged);
        QSignalSpy loaded(&f.stream, &CandleStream::samplesLoaded);
        f.answer(bars(utc("2024-01-10T12:00:00Z"), 300));
        QCOMPARE(f.stream.samples()->size(), 300);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().first().value<PriceUpdateReason>(), BarsAdded);
        QCOMPARE(loaded.size(), 1);
        QVERIFY(f.stream.pendingRequestIds().isEmpty());
    }

    void ticks()
    {
        Fixture f;
        const qint64 last = utc("2024-01-10T12:00:00Z");
        f.answer(bars(last, 300));
        // Held by value, so the ticks below cannot change the figures they are compared with.
        const TACandle before = f.stream.samples()->at(299);
        QSignalSpy changed(&f.stream, &CandleStream::samplesChanged);
        QSignalSpy loaded(&f.stream, &CandleStream::samplesLoaded);

        // Inside the newest bar: high raised, close set, open kept.
        f.tick(before.high + 0.001, last + 20000, 4);
        TACandle now = f.stream.samples()->at(299);
        QCOMPARE(now.open, before.open);
        QCOMPARE(now.high, before.high + 0.001);
        QCOMPARE(now.close, before.high + 0.001);
        QCOMPARE(changed.last().first().value<PriceUpdateReason>(), LastBarUpdated);
        QCOMPARE(f.stream.lastPrice(), before.high + 0.001);

        // Older than the newest bar: dropped.
        const int calls = changed.size();
        // One second before the newest bar starts. A price of 1.5 would raise the high visibly if
        // it were applied.
        f.tick(1.5, last - 1000);
        QCOMPARE(changed.size(), calls);

        // The next minute: one bar, opening at the previous close.
        const double previousClose = f.stream.samples()->close.last();
        // The tick comes 500 ms into the next minute, but the new bar is stamped with the minute's
        // start. Opening at the previous close makes that close the high and the lower tick price
        // the low.
        f.tick(previousClose - 0.002, last + 60000 + 500, 3);
        QCOMPARE(f.stream.samples()->size(), 301);
        const TACandle added = f.stream.samples()->at(300);
        QCOMPARE(added, TACandle(previousClose, previousClose, previousClose - 0.002, previousClose - 0.002, 3, 0,
                                 double(last + 60000)));
        QCOMPARE(changed.last().first().value<PriceUpdateReason>(), BarsAdded);
        // Ticks report samplesChanged only; samplesLoaded is kept for answered requests.
        QCOMPARE(loaded.size(), 0);
    }

    void otherSymbolOrFeedIgnored()
    {
        Fixture f;
        const qint64 last = utc("2024-01-10T12:00:00Z");
        f.answer(bars(last, 10));
        QSignalSpy changed(&f.stream, &CandleStream::samplesChanged);
        PriceUpdate p;
        p.symbol = QStringLiteral("USD/JPY");
        p.bid = 150;
        // The time lies inside the newest bar, so the symbol is the only reason to ignore this
        // price.
        p.time = last + 1000;
        f.handler.price(p);
        QCOMPARE(changed.size(), 0);
    }

    void weekendTicks_data()
    {
        QTest::addColumn<bool>("showWeekendData");
        QTest::addColumn<bool>("applied");
        QTest::newRow("hidden") << false << false;
        QTest::newRow("shown") << true << true;
    }

    void weekendTicks()
    {
        QFETCH(bool, showWeekendData);
        QFETCH(bool, applied);
        Fixture f;
        f.stream.setShowWeekendData(showWeekendData);
        // Saturday 12:00 UTC lies in the weekend break.
        const qint64 last = utc("2024-01-13T12:00:00Z");
        f.answer(bars(last, 10));
        // Created after the answer, so the signal from loading is not counted and only the tick
        // can raise it.
        QSignalSpy changed(&f.stream, &CandleStream::samplesChanged);
        f.tick(1.2, last + 1000);
        QCOMPARE(changed.size(), applied ? 1 : 0);
    }

    void gapSendsOneRequest()
    {
        Fixture f;
        const qint64 last = utc("2024-01-10T12:00:00Z");
        f.answer(bars(last, 300));
        QCOMPARE(f.handler.requests.size(), 1);
        // Three minutes later: bars are missing.
        for (int i = 0; i < 5; ++i)
            f.tick(1.2, last + 180000 + i * 1000);
        // Lets the event loop run so that a request deferred to it would be sent and counted. Five
        // ticks come before this and five more with the loop running in between, covering both a
        // burst and separate arrivals.
        QCoreApplication::processEvents();
        for (int i = 5; i < 10; ++i) {
            f.tick(1.2, last + 180000 + i * 1000);
            QCoreApplication::processEvents();
        }
        QCOMPARE(f.handler.requests.size(), 2);
        const auto &gap = f.handler.requests.last();
        // Starting one bar before the newest makes the answer overlap the series, so the newest
        // bar, which may have been incomplete, is delivered again.
        QCOMPARE(gap.from.toMSecsSinceEpoch(), last - 60000); // the second-newest bar
        QVERIFY(!gap.to.isValid());
        QCOMPARE(gap.count, 300);

        // The answer fills the gap; a later gap may ask again.
        f.answer(bars(last + 180000, 5));
        QCOMPARE(qint64(f.stream.samples()->timestamp.last()), last + 180000);
        // The five bars run from last - 1 minute to last + 3 minutes. Two replace existing bars
        // and three are new: 300 + 3 = 303.
        QCOMPARE(f.stream.samples()->size(), 303);
        f.tick(1.2, last + 600000);
        QCoreApplication::processEvents();
        QCOMPARE(f.handler.requests.size(), 3);
    }

    void failedGapRequestAllowsAnother()
    {
        Fixture f;
        const qint64 last = utc("2024-01-10T12:00:00Z");
        f.answer(bars(last, 300));
        f.tick(1.2, last + 180000);
        QCoreApplication::processEvents();
        QCOMPARE(f.handler.requests.size(), 2);
        // A failure must end the wait for the gap just as an answer does. Otherwise later ticks
        // would be held back and the missing bars never requested.
        f.handler.fail(f.handler.requests.last().id, QStringLiteral("No data found for specified range."));
        f.tick(1.2, last + 181000);
        QCoreApplication::processEvents();
        QCOMPARE(f.handler.requests.size(), 3);
    }

    void fetchMore()
    {
        Fixture f;
        const qint64 last = utc("2024-01-10T12:00:00Z");
        f.answer(bars(last, 300));
        f.stream.fetchMore(200);
        QVERIFY(f.stream.isFetchingMore());
        QCOMPARE(f.handler.requests.size(), 2);
        const auto &r = f.handler.requests.last();
        QCOMPARE(r.count, 200);
        // The range ends at the oldest loaded bar, which lies 299 minutes before the newest.
        QCOMPARE(r.to.toMSecsSinceEpoch(), last - 299 * 60000);
        // A second call while fetching does nothing.
        f.stream.fetchMore(200);
        QCOMPARE(f.handler.requests.size(), 2);
        // Two pages: the first names the next, the last ends the chain.
        f.answer(bars(last - 300 * 60000, 100), QStringLiteral("NEXT"));
        QVERIFY(f.stream.isFetchingMore());
        // The name given by the first page serves as the id of the next one. This page names no
        // successor, which ends the fetch: 300 + 100 + 100 = 500 bars.
        f.handler.finish(QStringLiteral("NEXT"), bars(last - 400 * 60000, 100));
        QVERIFY(!f.stream.isFetchingMore());
        QCOMPARE(f.stream.samples()->size(), 500);
        // The newest-bar bookkeeping stays with the newest bar.
        QCOMPARE(qint64(f.stream.samples()->timestamp.last()), last);
    }

    void fetchMoreStopsAtLimit()
    {
        Fixture f;
        const qint64 last = utc("2024-01-10T12:00:00Z");
        // Leaves room for 10 bars below the limit of 15000, so a page of 100 has to be cut.
        f.answer(bars(last, 14990));
        f.stream.fetchMore(100);
        QCOMPARE(f.handler.requests.size(), 2);
        // Prepending bars shifts the index of the newest one. If the stream kept the old index,
        // the tick below would be applied to the wrong bar.
        const double newestOpen = f.stream.samples()->open.last();
        QSignalSpy changed(&f.stream, &CandleStream::samplesChanged);
        f.answer(bars(last - 14990 * 60000, 100));
        QCOMPARE(f.stream.samples()->size(), 15000);
        // The 90 oldest bars of the page were cut.
        QCOMPARE(qint64(f.stream.samples()->timestamp.first()), last - 14999 * 60000);
        QCOMPARE(changed.size(), 1);
        // A tick still updates the newest bar from its own open.
        f.tick(1.3, last + 1000);
        QCOMPARE(f.stream.samples()->open.last(), newestOpen);
        // At the limit the call sends nothing and must not leave the stream marked as fetching.
        f.stream.fetchMore(100);
        QCOMPARE(f.handler.requests.size(), 2);
        QVERIFY(!f.stream.isFetchingMore());
    }

    void endOfHistory()
    {
        Fixture f;
        const qint64 last = utc("2024-01-10T12:00:00Z");
        f.answer(bars(last, 50));
        f.stream.fetchMore(100);
        auto oldest = QSharedPointer<TACandles>::create();
        oldest->append(f.stream.samples()->at(0));
        f.answer(oldest);
        QCOMPARE(f.stream.samples()->size(), 50);
        // A page that only repeats the oldest bar brings nothing older. The stream stays marked as
        // fetching, which blocks the next call from asking for the same page again until
        // cancelFetchMore clears the mark.
        QVERIFY(f.stream.isFetchingMore());
        f.stream.fetchMore(100);
        QCOMPARE(f.handler.requests.size(), 2);
        f.stream.cancelFetchMore();
        QVERIFY(!f.stream.isFetchingMore());
    }

    void volumeTracking_data()
    {
        QTest::addColumn<QString>("interval");
        QTest::addColumn<QList<int>>("expected");
        // Tick volumes are running totals for the current minute, so a longer bar grows by
        // differences. The answer had already counted 3: 100 + (5 - 3) = 102, then + (7 - 5) =
        // 104, and the next minute starts afresh with + 2 = 106.
        QTest::newRow("m5") << QStringLiteral("m5") << QList<int>{102, 104, 106};
        // For one-minute bars the running total is the bar's volume itself, so 5 and then 7
        // replace the loaded 100, and the third tick opens a bar with 2.
        QTest::newRow("m1") << QStringLiteral("m1") << QList<int>{5, 7, 2};
    }

    void volumeTracking()
    {
        QFETCH(QString, interval);
        QFETCH(QList<int>, expected);
        Fixture f(interval);
        const qint64 last = utc("2024-01-10T12:00:00Z");
        const qint64 minute = last; // the answer's last-bar time lies in this minute
        const qint64 step = interval == QLatin1String("m5") ? 300000 : 60000;
        f.answer(bars(last, 20, step, 100), QString(), double(minute + 5000), 3);
        QList<int> volumes;
        f.tick(1.2, minute + 10000, 5);
        volumes << int(f.stream.samples()->volume.last());
        f.tick(1.2, minute + 20000, 7);
        volumes << int(f.stream.samples()->volume.last());
        // 61 seconds after the minute began: a new minute for the counter, but still the same m5
        // bar.
        f.tick(1.2, minute + 60000 + 1000, 2);
        volumes << int(f.stream.samples()->volume.last());
        QCOMPARE(volumes, expected);
    }

    void intervalChanges()
    {
        Fixture f(QStringLiteral("m5"));
        QSignalSpy unit(&f.stream, &CandleStream::timeFrameUnitChanged);
        // The first request is left unanswered, so a later change has something to cancel. Setting
        // the same interval again must neither cancel nor send.
        const int requests = f.handler.requests.size();
        f.stream.setInterval(QStringLiteral("m5"));
        QCOMPARE(f.handler.requests.size(), requests);
        f.stream.setInterval(QStringLiteral("m15"));
        // m5 and m15 share the minute unit, so only the data is reloaded; the signal waits for the
        // change to hours.
        QCOMPARE(unit.size(), 0);
        QCOMPARE(f.handler.cancelled.size(), 1);
        QCOMPARE(f.handler.requests.size(), requests + 1);
        f.stream.setInterval(QStringLiteral("H1"));
        QCOMPARE(unit.size(), 1);
        QCOMPARE(unit.first().first().value<DataIntervalType>(), Hour);
    }

    void reloadOnConnect()
    {
        Fixture f;
        f.answer(bars(utc("2024-01-10T12:00:00Z"), 10));
        QSignalSpy reset(&f.stream, &CandleStream::samplesReset);
        // The fixture already set this state. Announcing it again must still clear the series and
        // send a fresh request.
        f.handler.setState(session::ChartConnected);
        QCOMPARE(reset.size(), 1);
        QCOMPARE(f.handler.requests.size(), 2);
        // An answer to the abandoned first request is ignored.
        f.handler.finish(f.handler.requests.first().id, bars(utc("2024-01-10T12:00:00Z"), 10));
        // The second request is still open, so the series stays empty until that one is answered.
        QCOMPARE(f.stream.samples()->size(), 0);
    }

    void symbolChanges()
    {
        Fixture f;
        f.stream.setSymbolName(QStringLiteral("Euro"));
        QSignalSpy chart(&f.stream, &CandleStream::chartSymbolChanged);
        // The new symbol needs a precision before the switch; without one it would count as
        // unknown and nothing would load.
        f.handler.precisions.insert(QStringLiteral("USD/JPY"), SymbolPrecision{0.01, 0.001});
        const QString first = f.handler.requests.last().id;
        f.stream.setSymbol(QStringLiteral("USD/JPY"));
        // Only the unanswered request for the old symbol is cancelled, and the subscription moves
        // with it, so no price feed is left behind.
        QCOMPARE(f.handler.cancelled, QStringList{first});
        QCOMPARE(f.handler.subscriptions.value(kSymbol), 0);
        QCOMPARE(f.handler.subscriptions.value(QStringLiteral("USD/JPY")), 1);
        // The display name belonged to the old symbol and must not carry over.
        QVERIFY(f.stream.symbolName().isEmpty());
        QCOMPARE(chart.size(), 1);
        QCOMPARE(chart.first().first().value<fx::ChartSymbol>(), fx::ChartSymbol(QStringLiteral("USD/JPY"), kFeed));
        QCOMPARE(f.stream.displayDigits(), 2);
        QCOMPARE(f.handler.requests.last().symbol, QStringLiteral("USD/JPY"));

        // Another feed without a handler: the subscription moves, nothing loads.
        f.stream.setDataFeed(QStringLiteral("OTHER"));
        QCOMPARE(f.handler.subscriptions.value(QStringLiteral("USD/JPY")), 0);
        QVERIFY(!f.stream.isSymbolKnown());
    }

    void digitsFollowPointSize_data()
    {
        QTest::addColumn<double>("pointSize");
        QTest::addColumn<int>("digits");
        QTest::newRow("0.0001") << 0.0001 << 4;
        QTest::newRow("0.01") << 0.01 << 2;
        QTest::newRow("1") << 1.0 << 0;
        // Zero has no number of decimals, so -1 marks the digits as undetermined.
        QTest::newRow("0") << 0.0 << -1;
    }

    void digitsFollowPointSize()
    {
        QFETCH(double, pointSize);
        QFETCH(int, digits);
        FakePriceHistoryHandler handler;
        // The second value stays at 0.001 in all rows, so the digits can only follow the point
        // size.
        handler.precisions.insert(kSymbol, SymbolPrecision{pointSize, 0.001});
        PriceHistoryMediator mediator;
        mediator.registerHandler(&handler, kFeed);
        CandleStream stream(&mediator);
        stream.setChartSymbol(fx::ChartSymbol(kSymbol, kFeed));
        QCOMPARE(stream.displayDigits(), digits);
    }

    void unknownSymbolLoadsNothing()
    {
        Fixture f;
        const int requests = f.handler.requests.size();
        f.stream.setSymbol(QStringLiteral("NOPE"));
        QVERIFY(!f.stream.isSymbolKnown());
        QCOMPARE(f.handler.requests.size(), requests);
        // An unknown symbol has no precision of its own, and the previous symbol's point size
        // stays in place.
        QCOMPARE(f.stream.pointSize(), 0.0001);
    }

    void destructionReleases()
    {
        // Built by hand instead of with the fixture, because the handler must outlive the stream
        // to be inspected afterwards.
        FakePriceHistoryHandler handler;
        handler.precisions.insert(kSymbol, SymbolPrecision{0.0001, 0.00001});
        PriceHistoryMediator mediator;
        mediator.registerHandler(&handler, kFeed);
        {
            CandleStream stream(&mediator);
            stream.setInterval(QStringLiteral("m1"));
            stream.setChartSymbol(fx::ChartSymbol(kSymbol, kFeed));
            QCOMPARE(handler.subscriptions.value(kSymbol), 1);
        }
        QCOMPARE(handler.subscriptions.value(kSymbol), 0);
        // The first load was never answered, so destroying the stream has to cancel it as well as
        // drop the subscription.
        QCOMPARE(handler.cancelled.size(), 1);
    }
};

VANTOREL_TEST_CLASS(tst_CandleStream)
#include "tst_CandleStream.moc"

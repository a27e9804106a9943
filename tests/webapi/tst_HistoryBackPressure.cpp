#include "common/TestMain.h"

#include "ApiFixture.h"
#include "SimBrokerApi.h"

#include "marketdata/CandlePeriods.h"
#include "webapi/HistoryTextCache.h"
#include "webapi/PriceHistoryResponder.h"


namespace {

constexpr qint64 minute = 60000;
// 2019-03-04T00:00:00Z
constexpr qint64 base = 1551657600000;

// The time of a chunk's object, as the JSON string holds it.
QByteArray chunkTime(const QByteArray &chunk)
{
    const int start = chunk.indexOf("\"time\":\"") + 8;
    return chunk.mid(start, chunk.indexOf('"', start) - start);
}

// Rows of one page, oldest first, at the given times; the high column numbers them.
QSharedPointer<TACandles> rowsAt(const QList<qint64> &times, int firstNumber)
{
    auto page = QSharedPointer<TACandles>::create();
    for (int i = 0; i < times.size(); ++i)
        page->append(TACandle(1.1, firstNumber + i, 1.0, 1.2, 5, 0, double(times.at(i))));
    return page;
}

QHttpServerLimits smallSendBuffer()
{
    QHttpServerLimits limits;
    limits.socketSendBufferBytes = 4096;
    return limits;
}

// The API on a feed answered by hand, and a client that reads nothing of the range it asks
// for (bounds in UNIX seconds).
struct SlowRange
{
    ApiFixture f{smallSendBuffer()};
    HttpTestClient client{f.port()};

    bool ask(const QByteArray &path, qint64 start, qint64 end)
    {
        if (!client.waitConnected())
            return false;
        client.stopReading();
        client.get(path + "?instrument=A&start=" + QByteArray::number(start) + "&end=" + QByteArray::number(end),
                   "X-Accept-Datetime-Format: UNIX\r\n");
        return QTest::qWaitFor([this] { return f.mediator.requests.size() == 1; }, 5000);
    }
};

} // namespace

class tst_HistoryBackPressure : public QObject
{
    Q_OBJECT

private slots:
    // A client that takes nothing stops the feed's paging after a few pages; once it reads,
    // the rest is asked for from the oldest row written, and that row (or the ticks of its
    // millisecond already written) is not written twice.
    void slowClientPausesTheFeed_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<int>("sharedAtEdge"); // rows of the oldest millisecond written before the pause
        QTest::addColumn<int>("sharedInRest"); // rows of that millisecond in the resumed answer
        QTest::newRow("candles") << QByteArray("/v1/candles") << 1 << 1;
        QTest::newRow("ticks sharing a millisecond") << QByteArray("/v1/ticks") << 3 << 5;
    }

    void slowClientPausesTheFeed()
    {
        QFETCH(QByteArray, path);
        QFETCH(int, sharedAtEdge);
        QFETCH(int, sharedInRest);
        SlowRange slowRange;
        ApiFixture &f = slowRange.f;
        HttpTestClient &client = slowRange.client;
        const qint64 start = base / 1000;
        const qint64 end = start + 100 * 24 * 3600;
        QVERIFY(slowRange.ask(path, start, end));

        // Pages of 2000 rows a minute apart, back from the end, as fast as the feed goes.
        constexpr int pageRows = 2000;
        qint64 newest = end * 1000;
        QString id = QStringLiteral("R1");
        QString next;
        int pages = 0;
        int written = 0;
        qint64 oldest = 0;
        while (pages < 40) {
            QList<qint64> times;
            for (int i = pageRows; i > 0; --i)
                times.append(newest - i * minute);
            // The oldest millisecond holds several ticks.
            for (int i = 1; i < sharedAtEdge; ++i)
                times[i] = times.at(0);
            next = QStringLiteral("R1-%1").arg(pages + 2);
            f.mediator.finish(id, rowsAt(times, written), next);
            ++pages;
            written += pageRows;
            oldest = times.at(0);
            newest = oldest;
            id = next;
            QTest::qWait(20);
            if (f.mediator.cancelled.contains(next))
                break;
        }
        // The feed's next page was cancelled after a few pages, not the hundred days.
        QVERIFY2(f.mediator.cancelled.contains(next), qPrintable(QString::number(pages)));
        QVERIFY2(pages <= 6, qPrintable(QString::number(pages)));
        // Nothing more is asked for while the client takes nothing.
        QTest::qWait(300);
        QCOMPARE(f.mediator.requests.size(), 1);

        client.resumeReading();
        QTRY_COMPARE_WITH_TIMEOUT(f.mediator.requests.size(), 2, 10000);
        const FakeWebMediator::Request first = f.mediator.requests.at(0);
        const FakeWebMediator::Request rest = f.mediator.requests.at(1);
        QCOMPARE(rest.symbol, first.symbol);
        QCOMPARE(rest.interval, first.interval);
        QCOMPARE(rest.from, first.from);
        QCOMPARE(rest.to.toMSecsSinceEpoch(), oldest);
        QCOMPARE(rest.count, first.count);
        QCOMPARE(rest.includeWeekends, first.includeWeekends);
        QCOMPARE(rest.side, first.side);
        // The feed leaves out what was written of that millisecond.
        QCOMPARE(rest.deliveredAtTo, sharedAtEdge);

        // The rest ends at the oldest row written, included: ten older rows, then the ticks of
        // that millisecond, of which the newest were written already.
        QList<qint64> times;
        for (int i = 10; i > 0; --i)
            times.append(oldest - i * minute);
        for (int i = 0; i < sharedInRest; ++i)
            times.append(oldest);
        f.mediator.finish(rest.id, rowsAt(times, 100000));
        const HttpReply reply = client.waitReply(20000);
        QVERIFY(reply.complete);
        const int fresh = 10 + sharedInRest - sharedAtEdge;
        QCOMPARE(reply.chunks.size(), written + fresh);
        // Newest first, each row once: the rows written before the pause, then the new ones.
        for (int i = 1; i < reply.chunks.size(); ++i)
            QVERIFY2(chunkTime(reply.chunks.at(i)).toLongLong() <= chunkTime(reply.chunks.at(i - 1)).toLongLong(),
                     reply.chunks.at(i).constData());
        const QByteArray firstFresh = reply.chunks.at(written);
        QCOMPARE(chunkTime(firstFresh).toLongLong(), sharedInRest > sharedAtEdge ? oldest : oldest - minute);
        if (path == "/v1/ticks")
            QVERIFY2(firstFresh.contains("\"bid\":" + QByteArray::number(100000 + 10 + sharedInRest - sharedAtEdge - 1)),
                     firstFresh.constData());
    }

    void pauseAtTheStart_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<bool>("takenUp");
        QTest::newRow("ticks") << QByteArray("/v1/ticks") << true;
        QTest::newRow("candles") << QByteArray("/v1/candles") << false;
    }

    // A pause whose oldest row written lies at the start: older ticks of that millisecond may
    // still come and are asked for; no candle is older than the start.
    void pauseAtTheStart()
    {
        QFETCH(QByteArray, path);
        QFETCH(bool, takenUp);
        SlowRange slowRange;
        ApiFixture &f = slowRange.f;
        HttpTestClient &client = slowRange.client;
        const qint64 from = base;
        QVERIFY(slowRange.ask(path, from / 1000, from / 1000 + 3600));
        // Two pages of 3000 rows a millisecond apart; the second ends at the start with two.
        QList<qint64> newer, older{from};
        for (int i = 0; i < 2999; ++i)
            older.append(from + i);
        for (int i = 0; i < 3000; ++i)
            newer.append(from + 2999 + i);
        f.mediator.finish(QStringLiteral("R1"), rowsAt(newer, 0), QStringLiteral("R1-2"));
        f.mediator.finish(QStringLiteral("R1-2"), rowsAt(older, 3000), QStringLiteral("R1-3"));
        QTRY_VERIFY(f.mediator.cancelled.contains(QStringLiteral("R1-3")));

        client.resumeReading();
        if (takenUp) {
            QTRY_COMPARE_WITH_TIMEOUT(f.mediator.requests.size(), 2, 10000);
            const FakeWebMediator::Request rest = f.mediator.requests.at(1);
            QCOMPARE(rest.to.toMSecsSinceEpoch(), from);
            QCOMPARE(rest.from.toMSecsSinceEpoch(), from);
            QCOMPARE(rest.deliveredAtTo, 2);
            // Three ticks of the start's millisecond: one of them new.
            f.mediator.finish(rest.id, rowsAt({from, from, from}, 100000));
        }
        const HttpReply reply = client.waitReply(20000);
        QVERIFY(reply.complete);
        QCOMPARE(reply.chunks.size(), takenUp ? 6001 : 6000);
        QCOMPARE(f.mediator.requests.size(), takenUp ? 2 : 1);
        QCOMPARE(chunkTime(reply.chunks.constLast()).toLongLong(), from);
    }

    // A page larger than the rows held before a pause is written like any other when the
    // client keeps up: the feed's next page is not cancelled.
    void largePageOfAKeepingUpClientDoesNotPause()
    {
        ApiFixture f;
        HttpTestClient client(f.port());
        QVERIFY(client.waitConnected());
        client.get("/v1/ticks?instrument=A&start=1000&end=100000000", "X-Accept-Datetime-Format: UNIX\r\n");
        QTRY_COMPARE(f.mediator.requests.size(), 1);
        QList<qint64> times;
        for (int i = 0; i < 8000; ++i)
            times.append(base + i * 1000);
        f.mediator.finish(QStringLiteral("R1"), rowsAt(times, 0), QStringLiteral("R1-2"));
        QVERIFY(client.waitChunks(8000, 20000));
        QVERIFY(f.mediator.cancelled.isEmpty());
        f.mediator.finish(QStringLiteral("R1-2"), rowsAt({base - 1000}, 8000));
        const HttpReply reply = client.waitReply(20000);
        QVERIFY(reply.complete);
        QCOMPARE(reply.chunks.size(), 8001);
        QCOMPARE(f.mediator.requests.size(), 1);
        QVERIFY(f.mediator.cancelled.isEmpty());
    }

    // The kept text of earlier answers stays within its bytes however many large pages pass,
    // and what it gives is the text a cache of its own would give.
    void keptTextStaysWithinItsBytes()
    {
        constexpr qint64 allowance = 2 * 1024 * 1024;
        hvapi::web::HistoryTextCache cache(16, allowance);
        for (int n = 0; n < 30; ++n) {
            QList<qint64> times;
            for (int i = 0; i < 5000; ++i)
                times.append(base + (n * 5000 + i) * minute);
            const QSharedPointer<TACandles> page = rowsAt(times, n);
            const QByteArray text = cache.pageText(hvapi::web::HistoryTextCache::Candles, hvapi::web::IsoDateTime, *page,
                                                   page->size(), 0, 0);
            QVERIFY2(cache.keptBytes() <= allowance, qPrintable(QString::number(cache.keptBytes())));
            if (n % 10 == 9) {
                hvapi::web::HistoryTextCache fresh(1);
                QCOMPARE(text, fresh.pageText(hvapi::web::HistoryTextCache::Candles, hvapi::web::IsoDateTime, *page,
                                              page->size(), 0, 0));
            }
        }
        QVERIFY(cache.keptPages() >= 1);
        // A small page after large ones takes room for its own rows only.
        const QSharedPointer<TACandles> small = rowsAt({base, base + minute}, 0);
        for (int n = 0; n < 40; ++n)
            cache.pageText(hvapi::web::HistoryTextCache::Candles, hvapi::web::IsoDateTime, *small, 2, 0, 0);
        QVERIFY2(cache.keptBytes() <= allowance, qPrintable(QString::number(cache.keptBytes())));
    }

    void slowClientOverTheBrokerGetsTheWholeRange_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("brokerJson"); // empty: the demo broker
        QTest::addColumn<int>("hours");
        QTest::addColumn<int>("maxPagedRows");      // rows the feed may give before the client reads
        // Two weeks of minutes: some 14,000 candles in answers of 300.
        QTest::newRow("candles") << QByteArray("/v1/candles?instrument=EUR%2FUSD") << QByteArray() << 14 * 24
                                 << 10000;
        // Four hours of ticks, three an instant, in answers of 97 that end inside instants: some
        // 43,000 ticks.
        QTest::newRow("ticks sharing instants")
            << QByteArray("/v1/ticks?instrument=EUR%2FUSD") << QByteArray(R"({
  "settings": {"seed": 77, "tickIntervalMs": 1000, "ticksPerInstant": 3, "alwaysOpen": false,
               "defaultQueryDepth": 40, "queryDepth": {"t1": 97}},
  "instruments": [
    {"offerId": "1", "name": "EUR/USD", "digits": 5, "pointSize": 0.0001, "pipCost": 0.1, "lotSize": 1000,
     "contractCurrency": "EUR", "instrumentType": 1, "basePrice": 1.08, "volatility": 0.1, "spread": 0.8}
  ],
  "accounts": [{"id": "A1", "name": "A1", "balance": 10000, "leverage": 50, "baseUnitSize": 1000}],
  "logins": [{"userId": "tester", "password": "test-pass", "connection": "Demo"}]
})") << 4 << 20000;
    }

    // Through the broker session, its history handler and the mediator, on the wall clock:
    // while the client reads nothing the range is not paged to its end; once it reads, it gets
    // every sample of the range once, as the broker has it.
    void slowClientOverTheBrokerGetsTheWholeRange()
    {
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, brokerJson);
        QFETCH(int, hours);
        QFETCH(int, maxPagedRows);
        SimBrokerApi api(smallSendBuffer(), brokerJson);
        QVERIFY(api.start());
        // From a Tuesday in the past.
        QDate day = QDateTime::currentDateTimeUtc().date().addDays(-30);
        while (day.dayOfWeek() != Qt::Tuesday)
            day = day.addDays(1);
        const QDateTime from(day, QTime(8, 0), Qt::UTC);
        const QDateTime to = from.addSecs(hours * 3600);
        const QByteArray target = path + "&start=" + from.toString(Qt::ISODate).toLatin1()
                                  + "&end=" + to.toString(Qt::ISODate).toLatin1();

        // The broker's own series, newest first.
        bool ok = false;
        QString error;
        const double fromOle = msToOleDate(from.toMSecsSinceEpoch());
        const double toOle = msToOleDate(to.toMSecsSinceEpoch());
        QList<QByteArray> want;
        if (path.startsWith("/v1/ticks")) {
            for (const simbroker::SimTick &tick : api.broker->ticks("EUR/USD", fromOle, toOle, 1000000, &ok, &error))
                want.prepend(QDateTime::fromMSecsSinceEpoch(oleDateToMs(tick.date), Qt::UTC)
                                 .toString(Qt::ISODateWithMs)
                                 .toLatin1());
        } else {
            for (const simbroker::SimBar &bar :
                 api.broker->bars("EUR/USD", "m1", fromOle, toOle, 1000000, false, &ok, &error, false))
                want.prepend(
                    QDateTime::fromMSecsSinceEpoch(oleDateToMs(bar.date), Qt::UTC).toString(Qt::ISODateWithMs).toLatin1());
        }
        QVERIFY2(ok, qPrintable(error));
        QVERIFY2(want.size() > maxPagedRows, qPrintable(QString::number(want.size())));

        QSignalSpy pages(&api.mediator, &hvdata::IPriceHistoryMediator::requestFinished);
        HttpTestClient slow(api.port());
        QVERIFY(slow.waitConnected());
        slow.stopReading();
        slow.get(target);
        // Until the feed stands still.
        int seen = -1;
        for (int waited = 0; waited < 60000 && pages.count() != seen; waited += 1500) {
            seen = pages.count();
            QTest::qWait(1500);
        }
        QVERIFY(pages.count() > 0);
        int rows = 0;
        for (const QList<QVariant> &page : qAsConst(pages)) {
            // No page was the last one: the range was not paged to its end.
            QVERIFY(!page.at(2).toString().isEmpty());
            rows += page.at(1).value<QSharedPointer<TACandles>>()->size();
        }
        QVERIFY2(rows < maxPagedRows, qPrintable(QString::number(rows)));

        slow.resumeReading();
        const HttpReply slowReply = slow.waitReply(120000);
        QVERIFY(slowReply.complete);
        QCOMPARE(slowReply.status, 200);
        for (int i = 0; i < std::min<int>(want.size(), slowReply.chunks.size()); ++i)
            QVERIFY2(chunkTime(slowReply.chunks.at(i)) == want.at(i),
                     qPrintable(QStringLiteral("sample %1: %2, want %3")
                                    .arg(i)
                                    .arg(QString::fromLatin1(chunkTime(slowReply.chunks.at(i))),
                                         QString::fromLatin1(want.at(i)))));
        QCOMPARE(slowReply.chunks.size(), want.size());
    }
};

VANTOREL_TEST_CLASS(tst_HistoryBackPressure)
#include "tst_HistoryBackPressure.moc"

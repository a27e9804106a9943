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
        QHttpServerLimits limits;
        limits.socketSendBufferBytes = 4096;
        ApiFixture f(limits);
        HttpTestClient client(f.port());
        QVERIFY(client.waitConnected());
        client.stopReading();
        const qint64 start = base / 1000;
        const qint64 end = start + 100 * 24 * 3600;
        client.get(path + "?instrument=A&start=" + QByteArray::number(start) + "&end=" + QByteArray::number(end),
                   "X-Accept-Datetime-Format: UNIX\r\n");
        QTRY_COMPARE(f.mediator.requests.size(), 1);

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

    // Through the broker session, its history handler and the mediator: while the client reads
    // nothing the range is not paged to its end; once it reads, it gets every candle of the
    // range once, as the broker has it.
    void slowClientOverTheBrokerGetsTheWholeRange()
    {
        QHttpServerLimits limits;
        limits.socketSendBufferBytes = 4096;
        SimBrokerApi api(limits);
        QVERIFY(api.start());
        // Two weeks of minutes in the past, from a Tuesday: some 14,000 candles.
        QDate day = QDateTime::currentDateTimeUtc().date().addDays(-30);
        while (day.dayOfWeek() != Qt::Tuesday)
            day = day.addDays(1);
        const QDateTime from(day, QTime(0, 0), Qt::UTC);
        const QByteArray target = "/v1/candles?instrument=EUR%2FUSD&start=" + from.toString(Qt::ISODate).toLatin1()
                                  + "&end=" + from.addDays(14).toString(Qt::ISODate).toLatin1();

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
        QVERIFY2(rows < 10000, qPrintable(QString::number(rows)));

        slow.resumeReading();
        const HttpReply slowReply = slow.waitReply(120000);
        QVERIFY(slowReply.complete);
        // Every candle of the broker's own series, newest first, once.
        bool ok = false;
        QString error;
        const QVector<simbroker::SimBar> bars =
            api.broker->bars("EUR/USD", "m1", msToOleDate(from.toMSecsSinceEpoch()),
                             msToOleDate(from.addDays(14).toMSecsSinceEpoch()), 1000000, false, &ok, &error, false);
        QVERIFY2(ok, qPrintable(error));
        QVERIFY2(bars.size() > 10000, qPrintable(QString::number(bars.size())));
        QCOMPARE(slowReply.chunks.size(), bars.size());
        for (int i = 0; i < bars.size(); ++i) {
            const qint64 expected = oleDateToMs(bars.at(bars.size() - 1 - i).date);
            QCOMPARE(chunkTime(slowReply.chunks.at(i)),
                     QDateTime::fromMSecsSinceEpoch(expected, Qt::UTC).toString(Qt::ISODateWithMs).toLatin1());
        }
    }
};

VANTOREL_TEST_CLASS(tst_HistoryBackPressure)
#include "tst_HistoryBackPressure.moc"

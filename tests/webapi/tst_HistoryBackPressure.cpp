#include "common/TestMain.h"

#include "ApiFixture.h"
#include "SimBrokerApi.h"

#include "marketdata/CandlePeriods.h"
#include "platform/qhttpserver/QHttpResponse.h"
#include "platform/qhttpserver/QHttpServer.h"
#include "webapi/HistoryTextCache.h"
#include "webapi/PriceHistoryResponder.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>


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
        return askFor(path + "?instrument=A&start=" + QByteArray::number(start) + "&end=" + QByteArray::number(end));
    }

    bool askFor(const QByteArray &target)
    {
        if (!client.waitConnected())
            return false;
        // Little in flight between the two: what the server has not sent stays its own.
        client.socket().setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 8192);
        client.stopReading();
        client.get(target, "X-Accept-Datetime-Format: UNIX\r\n");
        return QTest::qWaitFor([this] { return f.mediator.requests.size() == 1; }, 5000);
    }

    // Output written for the answer and not yet taken by the network.
    qint64 unsent() const
    {
        qint64 bytes = 0;
        for (const QHttpResponse *response : f.server.httpServer()->findChildren<QHttpResponse *>())
            bytes += response->pendingBytes();
        return bytes;
    }
};

// Waits for the open answer to end (its last chunk, or the connection's close), running the
// event loop as the server needs it. It looks at the end of what came only, so a long answer
// costs the wait no more than a short one, and it does not sleep between passes.
bool waitAnswerEnd(HttpTestClient &client, int ms)
{
    const auto ended = [&client] { return client.isClosed() || client.buffer().endsWith("\r\n0\r\n\r\n"); };
    if (ended())
        return true;
    QEventLoop loop;
    QTcpSocket &socket = client.socket();
    // Connected after the client's own handlers, which take the bytes and note the close.
    QObject::connect(&socket, &QIODevice::readyRead, &loop, [&] {
        if (ended())
            loop.quit();
    });
    QObject::connect(&socket, &QAbstractSocket::disconnected, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QAbstractSocket::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    return ended();
}

// Times of `rows` rows a millisecond apart from `oldest` on, the first `tied` of them at `oldest`.
QList<qint64> timesFrom(qint64 oldest, int rows, int tied)
{
    QList<qint64> times;
    for (int i = 0; i < rows; ++i)
        times.append(i < tied ? oldest : oldest + i);
    return times;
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
        const HttpReply reply = client.waitReply(120000);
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
        const HttpReply reply = client.waitReply(120000);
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
        const HttpReply reply = client.waitReply(120000);
        QVERIFY(reply.complete);
        QCOMPARE(reply.chunks.size(), 8001);
        QCOMPARE(f.mediator.requests.size(), 1);
        QVERIFY(f.mediator.cancelled.isEmpty());
    }

    // Ticks of one millisecond may lie in two pages before a pause: the rest is asked for with
    // all of them counted as written, and none is written twice.
    void tiedTicksAcrossTwoPages_data()
    {
        QTest::addColumn<int>("firstRows");
        QTest::addColumn<int>("tiedInFirst"); // at the oldest millisecond of the first page
        QTest::addColumn<int>("secondRows");  // all of them at that millisecond
        QTest::newRow("a few in the second page") << 5000 << 2 << 3;
        QTest::newRow("a whole page in one millisecond") << 3000 << 4 << 3000;
    }

    void tiedTicksAcrossTwoPages()
    {
        QFETCH(int, firstRows);
        QFETCH(int, tiedInFirst);
        QFETCH(int, secondRows);
        SlowRange slowRange;
        ApiFixture &f = slowRange.f;
        const qint64 tie = base + 3600 * 1000;
        QVERIFY(slowRange.ask("/v1/ticks", base / 1000, base / 1000 + 7200));
        f.mediator.finish(QStringLiteral("R1"), rowsAt(timesFrom(tie, firstRows, tiedInFirst), 0), QStringLiteral("R1-2"));
        f.mediator.finish(QStringLiteral("R1-2"), rowsAt(timesFrom(tie, secondRows, secondRows), firstRows),
                          QStringLiteral("R1-3"));
        QTRY_VERIFY(f.mediator.cancelled.contains(QStringLiteral("R1-3")));

        slowRange.client.resumeReading();
        QTRY_COMPARE_WITH_TIMEOUT(f.mediator.requests.size(), 2, 10000);
        const FakeWebMediator::Request rest = f.mediator.requests.at(1);
        QCOMPARE(rest.to.toMSecsSinceEpoch(), tie);
        QCOMPARE(rest.deliveredAtTo, tiedInFirst + secondRows);
        // The feed's answer ends with the tied ticks, one more than were written, and two older.
        QList<qint64> times{tie - 2, tie - 1};
        for (int i = 0; i <= tiedInFirst + secondRows; ++i)
            times.append(tie);
        f.mediator.finish(rest.id, rowsAt(times, 100000));
        const HttpReply reply = slowRange.client.waitReply(120000);
        QVERIFY(reply.complete);
        QCOMPARE(reply.chunks.size(), firstRows + secondRows + 3);
        const QByteArray fresh = reply.chunks.at(firstRows + secondRows);
        QCOMPARE(chunkTime(fresh).toLongLong(), tie);
        QVERIFY2(fresh.contains("\"bid\":100002,"), fresh.constData());
        QCOMPARE(chunkTime(reply.chunks.constLast()).toLongLong(), tie - 2);
    }

    // The rest of a paused answer is asked for only once what the client has not taken is back
    // within a few kilobytes, not as soon as the last held page has been handed over.
    void restAskedOnlyOnceDrained()
    {
        SlowRange slowRange;
        ApiFixture &f = slowRange.f;
        QVERIFY(slowRange.ask("/v1/candles", base / 1000, base / 1000 + 100 * 24 * 3600));
        constexpr qint64 bound = 16 * 1024;
        qint64 unsentAtRest = -1;
        f.mediator.onRequest = [&](const FakeWebMediator::Request &) {
            if (f.mediator.requests.size() > 1)
                unsentAtRest = slowRange.unsent();
        };
        const qint64 newest = base + 100 * 24 * 3600 * 1000LL;
        QList<qint64> newer, older;
        for (int i = 3000; i > 0; --i)
            newer.append(newest - i * minute);
        for (int i = 3000; i > 0; --i)
            older.append(newer.first() - i * minute);
        f.mediator.finish(QStringLiteral("R1"), rowsAt(newer, 0), QStringLiteral("R1-2"));
        f.mediator.finish(QStringLiteral("R1-2"), rowsAt(older, 3000), QStringLiteral("R1-3"));
        QTRY_VERIFY(f.mediator.cancelled.contains(QStringLiteral("R1-3")));
        // Nothing is asked for while the client takes nothing.
        QTest::qWait(200);
        QCOMPARE(f.mediator.requests.size(), 1);
        QVERIFY2(slowRange.unsent() > bound, qPrintable(QString::number(slowRange.unsent())));

        slowRange.client.resumeReading();
        QTRY_COMPARE_WITH_TIMEOUT(f.mediator.requests.size(), 2, 10000);
        QVERIFY2(unsentAtRest >= 0 && unsentAtRest <= bound, qPrintable(QString::number(unsentAtRest)));
        f.mediator.finish(f.mediator.requests.at(1).id, rowsAt({older.first() - minute, older.first()}, 90000));
        const HttpReply reply = slowRange.client.waitReply(120000);
        QVERIFY(reply.complete);
        QCOMPARE(reply.chunks.size(), 6001);
    }

    // When the feed refuses the rest of a paused answer, or fails it, the client is left with a
    // cut answer (no last chunk) and a closed connection, never a whole-looking shorter one.
    // Only the feed's word that the range holds nothing more ends it whole.
    void restRefusedLeavesTheAnswerCut_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("whole");
        QTest::newRow("refused when asked") << "refuse" << false;
        QTest::newRow("failed afterwards") << "fail" << false;
        QTest::newRow("nothing more in the range") << "no data" << true;
    }

    void restRefusedLeavesTheAnswerCut()
    {
        QFETCH(QString, how);
        QFETCH(bool, whole);
        SlowRange slowRange;
        ApiFixture &f = slowRange.f;
        QVERIFY(slowRange.ask("/v1/candles", base / 1000, base / 1000 + 100 * 24 * 3600));
        const qint64 newest = base + 100 * 24 * 3600 * 1000LL;
        QList<qint64> newer, older;
        for (int i = 3000; i > 0; --i)
            newer.append(newest - i * minute);
        for (int i = 3000; i > 0; --i)
            older.append(newer.first() - i * minute);
        f.mediator.finish(QStringLiteral("R1"), rowsAt(newer, 0), QStringLiteral("R1-2"));
        f.mediator.finish(QStringLiteral("R1-2"), rowsAt(older, 3000), QStringLiteral("R1-3"));
        QTRY_VERIFY(f.mediator.cancelled.contains(QStringLiteral("R1-3")));

        f.mediator.refuseHistory = how == QLatin1String("refuse");
        slowRange.client.resumeReading();
        QTRY_COMPARE_WITH_TIMEOUT(f.mediator.requests.size(), 2, 10000);
        if (how == QLatin1String("fail"))
            f.mediator.fail(f.mediator.requests.at(1).id, QStringLiteral("Connection to the price server lost"));
        else if (how == QLatin1String("no data"))
            f.mediator.fail(f.mediator.requests.at(1).id, QStringLiteral("No data found for specified range"));
        const HttpReply reply = slowRange.client.waitReply(120000);
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.chunks.size(), 6000);
        QCOMPARE(reply.complete, whole);
        if (!whole)
            QVERIFY(slowRange.client.waitClosed());
    }

    // An answer asked for by count, without a start, is never paused: there is no range to
    // ask the rest of, so the feed's pages go on however far the client is behind.
    void countAloneNeverPaused_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("count alone") << QByteArray("/v1/ticks?instrument=A&count=5000");
        QTest::newRow("count and end") << QByteArray("/v1/candles?instrument=A&count=5000&end=1600000000");
    }

    void countAloneNeverPaused()
    {
        QFETCH(QByteArray, target);
        SlowRange slowRange;
        ApiFixture &f = slowRange.f;
        QVERIFY(slowRange.askFor(target));
        QList<qint64> newer, older;
        for (int i = 0; i < 3000; ++i) {
            older.append(base + i * minute);
            newer.append(base + (3000 + i) * minute);
        }
        f.mediator.finish(QStringLiteral("R1"), rowsAt(newer, 0), QStringLiteral("R1-2"));
        f.mediator.finish(QStringLiteral("R1-2"), rowsAt(older, 3000), QStringLiteral("R1-3"));
        QTest::qWait(200);
        QVERIFY2(f.mediator.cancelled.isEmpty(), qPrintable(f.mediator.cancelled.join(QLatin1Char(' '))));
        f.mediator.finish(QStringLiteral("R1-3"), rowsAt({base - 2 * minute, base - minute}, 6000));
        slowRange.client.resumeReading();
        const HttpReply reply = slowRange.client.waitReply(120000);
        QVERIFY(reply.complete);
        QCOMPARE(reply.chunks.size(), 6002);
        QCOMPARE(f.mediator.requests.size(), 1);
        QVERIFY(f.mediator.cancelled.isEmpty());
    }

    // A small page after large ones adds its own rows to the kept text, nothing more, whether
    // it gets a new buffer or one of an earlier page's used again; and its text is its rows.
    void smallPageAfterLargeOnes_data()
    {
        QTest::addColumn<int>("maxPages");
        QTest::newRow("new buffer") << 16;
        QTest::newRow("buffer used again") << 2;
    }

    void smallPageAfterLargeOnes()
    {
        QFETCH(int, maxPages);
        using hvapi::web::HistoryTextCache;
        HistoryTextCache cache(maxPages, 64 * 1024 * 1024);
        qint64 largeBytes = 0;
        for (int n = 0; n < 3; ++n) {
            QList<qint64> times;
            for (int i = 0; i < 5000; ++i)
                times.append(base + (n * 5000 + i) * minute);
            const QSharedPointer<TACandles> page = rowsAt(times, n * 5000);
            const qint64 before = cache.keptBytes();
            cache.pageText(HistoryTextCache::Candles, hvapi::web::IsoDateTime, *page, page->size(), 0, 0);
            largeBytes = qMax(largeBytes, cache.keptBytes() - before);
        }
        constexpr int smallRows = 100;
        QList<qint64> times;
        for (int i = 0; i < smallRows; ++i)
            times.append(base - (smallRows - i) * minute);
        const QSharedPointer<TACandles> small = rowsAt(times, 90000);
        const qint64 before = cache.keptBytes();
        const QByteArray text = cache.pageText(HistoryTextCache::Candles, hvapi::web::IsoDateTime, *small, smallRows,
                                               base - minute, 7);
        const qint64 added = cache.keptBytes() - before;
        HistoryTextCache fresh(1);
        QCOMPARE(text, fresh.pageText(HistoryTextCache::Candles, hvapi::web::IsoDateTime, *small, smallRows, base - minute, 7));
        QCOMPARE(text.count("\r\n\r\n"), smallRows);
        // A row's text, columns and offsets take some 200 bytes; a large page took 5000 rows' worth.
        QVERIFY2(added <= smallRows * 400, qPrintable(QStringLiteral("%1 bytes added, a large page %2").arg(added).arg(largeBytes)));
        QVERIFY(largeBytes > 5000 * 100);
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
        // Until the answer holds what the client does not take and stops the feed's paging.
        // Idle that takes a few seconds; the budget holds on a slow, busy machine.
        const auto paused = [&api] {
            const auto responders = api.server.httpServer()->findChildren<hvapi::web::PriceHistoryResponder *>();
            return responders.size() == 1 && responders.first()->isPaused();
        };
        QVERIFY(QTest::qWaitFor(paused, 120000));
        // Then the feed stands still: a page on its way when the paging stopped may still land,
        // none is asked for after it. Until a second brings no page; the minute is a hang guard
        // (a feed that went on would page the whole range long before).
        QElapsedTimer still;
        still.start();
        for (int seen = -1; pages.count() != seen && still.elapsed() < 60000;) {
            seen = pages.count();
            QTest::qWait(1000);
        }
        QVERIFY(paused());
        QVERIFY(pages.count() > 0);
        int rows = 0;
        for (const QList<QVariant> &page : qAsConst(pages)) {
            // No page was the last one: the range was not paged to its end.
            QVERIFY(!page.at(2).toString().isEmpty());
            rows += page.at(1).value<QSharedPointer<TACandles>>()->size();
        }
        QVERIFY2(rows < maxPagedRows, qPrintable(QString::number(rows)));

        slow.resumeReading();
        // Idle some 10 s for the ticks (some 450 pages of the broker's); the budget holds at
        // many times that.
        QVERIFY(waitAnswerEnd(slow, 240000));
        const HttpReply slowReply = slow.waitReply();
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

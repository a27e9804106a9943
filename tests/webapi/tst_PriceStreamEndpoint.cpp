/*
 * Opens price streams over real sockets and checks the chunks that come back: snapshot ticks, live
 * ticks, heartbeats and the closing disconnect line. A typical test connects, sends the GET, waits
 * until openStreams counts the stream, and only then pushes prices through the fake mediator,
 * because a price pushed earlier would find no stream to carry it. Other tests cover refused
 * arguments, the limit on open streams, and a client that stops reading. Since chunks arrive
 * through the event loop, the tests wait for a number of chunks rather than for a fixed time.
 */
#include "common/TestMain.h"

#include "ApiFixture.h"

#include "webapi/PriceStreamResponder.h"

#include <QRegularExpression>
#include <QTimer>

namespace {

// 2019-03-04T05:06:07.089Z
constexpr qint64 t0 = Q_INT64_C(1551675967089);

// Gives the whole text of a tick chunk. The numbers come in as text, so the caller fixes their
// exact form, and the closing CRLF is part of the line itself, apart from the chunk framing.
QByteArray tick(const QByteArray &symbol, const QByteArray &time, const QByteArray &bid, const QByteArray &ask)
{
    return "{\"tick\":{\"instrument\":\"" + symbol + "\",\"time\":\"" + time + "\",\"bid\":" + bid + ",\"ask\":" + ask
           + "}}\r\n";
}

// EUR/USD has a high and a low here, yet the ticks expected from these quotes leave both out.
void addQuotes(FakeWebMediator &m)
{
    m.quoteList = {{QStringLiteral("EUR/USD"), t0, 1.12345, 1.12355, 1.2, 1.0, 0},
                   {QStringLiteral("GBP/USD"), t0 + 1000, 1.3, 1.30015, 0, 0, 0}};
}

int countOf(const QList<QByteArray> &chunks, const QByteArray &needle)
{
    int n = 0;
    for (const QByteArray &c : chunks)
        n += c.contains(needle) ? 1 : 0;
    return n;
}

} // namespace

class tst_PriceStreamEndpoint : public QObject
{
    Q_OBJECT

private slots:
    void snapshot_data()
    {
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<QList<QByteArray>>("snapshot");
        const QByteArray eur = tick("EUR/USD", "2019-03-04T05:06:07.089Z", "1.12345", "1.12355");
        const QByteArray gbp = tick("GBP/USD", "2019-03-04T05:06:08.089Z", "1.3", "1.30015");
        QTest::newRow("default") << QByteArray() << QList<QByteArray>{eur, gbp};
        QTest::newRow("true") << QByteArray("includeSnapshot=True") << QList<QByteArray>{eur, gbp};
        // The value is read without regard to case, as True above and FALSE here show; 1 and an
        // empty value are refused in argumentErrors.
        QTest::newRow("false upper case") << QByteArray("includeSnapshot=FALSE") << QList<QByteArray>();
        QTest::newRow("one instrument") << QByteArray("instruments=GBP%2FUSD") << QList<QByteArray>{gbp};
        // The stream takes no dates: whatever is sent as one is not looked at.
        QTest::newRow("dates not looked at") << QByteArray("since=yesterday&start=x&end=") << QList<QByteArray>{eur, gbp};
    }

    void snapshot()
    {
        QFETCH(QByteArray, query);
        QFETCH(QList<QByteArray>, snapshot);
        ApiFixture f;
        addQuotes(f.mediator);
        HttpTestClient client(f.port());
        QVERIFY(client.waitConnected());
        client.get("/v1/stream/prices?" + query);
        // With an empty snapshot the size test holds at once, so the finished head is what makes
        // that row wait. The live price must come after the stream has started, or it could be
        // missed.
        QVERIFY(QTest::qWaitFor([&] { return client.peekReply().chunks.size() >= snapshot.size() && client.peekReply().headComplete; }));
        // A live tick marks the end of the snapshot.
        f.mediator.price(QStringLiteral("GBP/USD"), 1.31, 1.32, t0 + 5000);
        // One chunk more than the snapshot: a missing or surplus snapshot tick would put the live
        // one at another index and fail the compares below.
        QVERIFY(client.waitChunks(snapshot.size() + 1));
        const HttpReply reply = client.peekReply();
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.header("content-type"), QByteArray("application/json"));
        QCOMPARE(reply.header("transfer-encoding"), QByteArray("chunked"));
        QCOMPARE(reply.header("connection"), QByteArray("close"));
        QCOMPARE(reply.chunks.mid(0, snapshot.size()), snapshot);
        QCOMPARE(reply.chunks.at(snapshot.size()), tick("GBP/USD", "2019-03-04T05:06:12.089Z", "1.31", "1.32"));
        QCOMPARE(f.mediator.quoteSince.last(), qint64(0));
    }

    void filterKeepsOnlyNamedInstruments()
    {
        ApiFixture f;
        HttpTestClient client(f.port());
        QVERIFY(client.waitConnected());
        client.get("/v1/stream/prices?includeSnapshot=false&instruments=EUR%2FUSD,USD/JPY");
        QTRY_COMPARE(f.factory.openStreams(), 1);
        QCOMPARE(f.mediator.subscriptions, (QMap<QString, int>{{"EUR/USD", 1}, {"USD/JPY", 1}}));
        // Each round sends one foreign symbol, one that differs in case only, and one wanted. Just
        // the wanted one passes, which gives 50 chunks, and USD/JPY makes 51.
        for (int i = 0; i < 50; ++i) {
            f.mediator.price(QStringLiteral("GBP/USD"), 1.3, 1.4, t0 + i);
            f.mediator.price(QStringLiteral("eur/usd"), 1.3, 1.4, t0 + i);
            // Bid and time change each round, so two ticks in the wrong order could not pass for
            // each other.
            f.mediator.price(QStringLiteral("EUR/USD"), 1.0 + i / 1000.0, 1.1, t0 + i);
        }
        // Sent last as a marker: once it has arrived, whatever was let through before it has
        // arrived too.
        f.mediator.price(QStringLiteral("USD/JPY"), 110.5, 110.52, t0 + 100);
        QVERIFY(client.waitChunks(51));
        const QList<QByteArray> chunks = client.peekReply().chunks;
        QCOMPARE(chunks.size(), 51);
        QCOMPARE(countOf(chunks, "GBP/USD"), 0);
        QCOMPARE(countOf(chunks, "eur/usd"), 0);
        // In the order they came.
        for (int i = 0; i < 50; ++i)
            QCOMPARE(chunks.at(i), tick("EUR/USD", hvapi::web::formatTime(t0 + i, hvapi::web::IsoDateTime),
                                        hvapi::web::formatNumber(1.0 + i / 1000.0), "1.1"));
        QVERIFY(chunks.last().contains("USD/JPY"));

        // The client leaves: its subscriptions and its place go with it.
        client.socket().abort();
        QTRY_VERIFY(f.mediator.subscriptions.isEmpty());
        QTRY_COMPARE(f.factory.openStreams(), 0);
    }

    void emptyInstrumentMatchesNothing()
    {
        ApiFixture f;
        // No tick is due on this stream, so a quick heartbeat gives the test a chunk to wait for.
        f.factory.setHeartbeatInterval(30);
        HttpTestClient client(f.port());
        QVERIFY(client.waitConnected());
        client.get("/v1/stream/prices?instruments=");
        QTRY_COMPARE(f.factory.openStreams(), 1);
        f.mediator.price(QStringLiteral("EUR/USD"), 1.1, 1.2, t0);
        QVERIFY(client.waitChunks(1));
        QVERIFY(client.peekReply().chunks.first().startsWith("{\"heartbeat\":"));
    }

    void unfilteredStreamCarriesEveryUpdate()
    {
        ApiFixture f;
        HttpTestClient client(f.port());
        QVERIFY(client.waitConnected());
        client.get("/v1/stream/prices?includeSnapshot=false");
        QTRY_COMPARE(f.factory.openStreams(), 1);
        QVERIFY(f.mediator.subscriptions.isEmpty());
        f.mediator.price(QStringLiteral("A"), 1, 2, 1000);
        f.mediator.price(QStringLiteral("B"), 3, 4, 2000);
        QVERIFY(client.waitChunks(2));
        QCOMPARE(client.peekReply().chunks, (QList<QByteArray>{tick("A", "1970-01-01T00:00:01.000Z", "1", "2"),
                                                               tick("B", "1970-01-01T00:00:02.000Z", "3", "4")}));
    }

    void heartbeat_data()
    {
        QTest::addColumn<QByteArray>("headers");
        QTest::addColumn<QByteArray>("timePattern");
        QTest::newRow("iso") << QByteArray() << QByteArray("^\\{\"heartbeat\":\\{\"time\":\"\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z\"\\}\\}\r\n$");
        // Thirteen digits is a present-day time in milliseconds; in seconds it would have ten.
        QTest::newRow("unix") << QByteArray("X-Accept-Datetime-Format: UNIX\r\n")
                              << QByteArray("^\\{\"heartbeat\":\\{\"time\":\"\\d{13}\"\\}\\}\r\n$");
    }

    void heartbeat()
    {
        QFETCH(QByteArray, headers);
        QFETCH(QByteArray, timePattern);
        ApiFixture f;
        f.factory.setHeartbeatInterval(40);
        HttpTestClient client(f.port());
        QVERIFY(client.waitConnected());
        client.get("/v1/stream/prices?includeSnapshot=false", headers);
        // Two heartbeats, because a timer that fires once would also deliver the first.
        QVERIFY(client.waitChunks(2));
        const QList<QByteArray> chunks = client.peekReply().chunks;
        const QRegularExpression pattern(QString::fromLatin1(timePattern));
        QVERIFY2(pattern.match(QString::fromLatin1(chunks.at(0))).hasMatch(), chunks.at(0).constData());
        QVERIFY2(pattern.match(QString::fromLatin1(chunks.at(1))).hasMatch(), chunks.at(1).constData());
    }

    void defaultHeartbeatIsTenSeconds()
    {
        ApiFixture f;
        HttpTestClient client(f.port());
        QVERIFY(client.waitConnected());
        client.get("/v1/stream/prices");
        QTRY_COMPARE(f.factory.openStreams(), 1);
        // The responder is found through the object tree, so it must be a descendant of the
        // server. Reading its interval spares a wait of ten seconds.
        const auto responders = f.server.findChildren<hvapi::web::PriceStreamResponder *>();
        QCOMPARE(responders.size(), 1);
        QCOMPARE(responders.first()->heartbeatInterval(), 10000);
    }

    void shutdownEndsEveryStream_data()
    {
        QTest::addColumn<QByteArray>("headers");
        QTest::addColumn<QByteArray>("time");
        QTest::newRow("iso") << QByteArray() << QByteArray("2019-03-04T05:06:07.089Z");
        QTest::newRow("unix") << QByteArray("X-Accept-Datetime-Format: unix\r\n") << QByteArray("1551675967089");
    }

    void shutdownEndsEveryStream()
    {
        QFETCH(QByteArray, headers);
        QFETCH(QByteArray, time);
        ApiFixture f;
        HttpTestClient first(f.port());
        HttpTestClient second(f.port());
        QVERIFY(first.waitConnected());
        QVERIFY(second.waitConnected());
        first.get("/v1/stream/prices?includeSnapshot=false", headers);
        // The second stream takes only instrument X: the disconnect line is no tick and must pass
        // the filter.
        second.get("/v1/stream/prices?includeSnapshot=false&instruments=X", headers);
        QTRY_COMPARE(f.factory.openStreams(), 2);

        // The server passes its own clock; the handlers pass it on unchanged.
        emit f.server.shutdownSignal(t0);
        // The first signal has ended the streams, so this one must add nothing; only the time of
        // the first may appear.
        emit f.server.shutdownSignal(t0 + 1);
        for (HttpTestClient *client : {&first, &second}) {
            const HttpReply reply = client->waitReply();
            QVERIFY(reply.complete);
            QCOMPARE(reply.chunks, QList<QByteArray>{"{\"disconnect\":{\"time\":\"" + time + "\"}}\r\n"});
            // The first CRLF ends the disconnect line, the second ends its chunk, and the
            // zero-length chunk closes the body.
            QVERIFY(reply.rawBody.endsWith("\r\n\r\n0\r\n\r\n"));
            QVERIFY(client->waitClosed());
        }
        QTRY_COMPARE(f.factory.openStreams(), 0);
        // The server still listens and answers.
        QCOMPARE(f.get("/v1/prices").status, 200);
    }

    void shutdownSlotUsesTheCurrentTime()
    {
        ApiFixture f;
        HttpTestClient client(f.port());
        QVERIFY(client.waitConnected());
        client.get("/v1/stream/prices?includeSnapshot=false", "X-Accept-Datetime-Format: unix\r\n");
        QTRY_COMPARE(f.factory.openStreams(), 1);
        // The stamp is the server's own, so the test takes the clock before and after and checks
        // that it lies between.
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        f.server.shutdown();
        const qint64 after = QDateTime::currentMSecsSinceEpoch();
        const HttpReply reply = client.waitReply();
        QCOMPARE(reply.chunks.size(), 1);
        // The text {"disconnect":{"time":" is 23 characters long, and the 13 digits of the time
        // follow it.
        const qint64 stamp = reply.chunks.first().mid(23, 13).toLongLong();
        QVERIFY2(stamp >= before && stamp <= after, reply.chunks.first().constData());
    }

    void argumentErrors_data()
    {
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<QByteArray>("headers");
        QTest::addColumn<int>("code");
        QTest::newRow("snapshot 1") << QByteArray("includeSnapshot=1") << QByteArray() << 1;
        QTest::newRow("snapshot empty") << QByteArray("includeSnapshot=") << QByteArray() << 1;
        QTest::newRow("format") << QByteArray() << QByteArray("X-Accept-Datetime-Format: epoch\r\n") << 62;
        // Both the header and the argument are bad here; 62 shows that the header is checked
        // first.
        QTest::newRow("format first") << QByteArray("includeSnapshot=1") << QByteArray("X-Accept-Datetime-Format: epoch\r\n")
                                      << 62;
    }

    void argumentErrors()
    {
        QFETCH(QByteArray, query);
        QFETCH(QByteArray, headers);
        QFETCH(int, code);
        ApiFixture f;
        addQuotes(f.mediator);
        const HttpReply reply = f.get("/v1/stream/prices?" + query, headers);
        QCOMPARE(reply.status, 400);
        QVERIFY(reply.body.startsWith("{\n    \"code\" : " + QByteArray::number(code) + ",\n"));
        if (code == 1)
            QVERIFY(reply.body.contains("\"Invalid or malformed argument: includeSnapshot\""));
        // A refusal must come before quotes are read, symbols subscribed or a place in the stream
        // count taken.
        QVERIFY(f.mediator.quoteQueries.isEmpty());
        QVERIFY(f.mediator.subscriptions.isEmpty());
        QCOMPARE(f.factory.openStreams(), 0);
    }

    void streamsBeyondTheQuotaRefused()
    {
        ApiFixture f;
        f.factory.setMaxStreams(2);
        HttpTestClient a(f.port());
        HttpTestClient b(f.port());
        QVERIFY(a.waitConnected());
        QVERIFY(b.waitConnected());
        a.get("/v1/stream/prices");
        b.get("/v1/stream/prices");
        QTRY_COMPARE(f.factory.openStreams(), 2);
        // The third request goes over the limit of 2 and is turned away; the two open streams keep
        // their places.
        const HttpReply refused = f.get("/v1/stream/prices");
        QCOMPARE(refused.status, 503);
        QCOMPARE(refused.body, QByteArray("{\n    \"code\" : 6,\n    \"message\" : \"Service Unavailable\"\n}"));
        a.socket().abort();
        // The place is free only once the server has noticed the abort. Asking before that could
        // still get a 503.
        QTRY_COMPARE(f.factory.openStreams(), 1);
        HttpTestClient c(f.port());
        QVERIFY(c.waitConnected());
        c.get("/v1/stream/prices?includeSnapshot=false");
        QTRY_COMPARE(f.factory.openStreams(), 2);
        QVERIFY(QTest::qWaitFor([&] { return c.peekReply().status == 200; }));
    }

    // A stream that takes nothing is cut off at the output cap; the others carry on in order.
    void nonReaderDropped()
    {
        QHttpServerLimits limits;
        // This cap is 262144 bytes, small enough to be reached soon once the socket buffers are
        // full.
        limits.maxPendingOutputBytes = 256 * 1024;
        ApiFixture f(limits);
        HttpTestClient reader(f.port());
        HttpTestClient stuck(f.port());
        QVERIFY(reader.waitConnected());
        QVERIFY(stuck.waitConnected());
        stuck.get("/v1/stream/prices?includeSnapshot=false");
        reader.get("/v1/stream/prices?includeSnapshot=false&instruments=EUR/USD");
        QTRY_COMPARE(f.factory.openStreams(), 2);
        stuck.stopReading();

        int sent = 0;
        int eurSent = 0;
        QTimer pump;
        pump.setInterval(1);
        // The timer returns to the event loop after every 200 prices, so the server can write and
        // the reader can take its share. Pushing them all in one loop would let the reader's own
        // output pile up as well.
        QObject::connect(&pump, &QTimer::timeout, &pump, [&] {
            for (int i = 0; i < 200; ++i, ++sent) {
                // One price in ten is EUR/USD, at sent = 0, 10, 20 and so on; the others only load
                // the unfiltered stream.
                const bool eur = sent % 10 == 0;
                eurSent += eur ? 1 : 0;
                f.mediator.price(eur ? QStringLiteral("EUR/USD") : QStringLiteral("A-LONG-INSTRUMENT-NAME/%1").arg(sent % 97),
                                 1.0 + sent, 2.0, t0 + sent);
            }
        });
        pump.start();
        QTRY_VERIFY_WITH_TIMEOUT(f.factory.openStreams() == 1, 60000);
        // Stopped before eurSent is used, so the count no longer moves while the reader catches
        // up.
        pump.stop();
        QVERIFY(reader.waitChunks(eurSent, 20000));
        const QList<QByteArray> chunks = reader.peekReply().chunks;
        QCOMPARE(chunks.size(), eurSent);
        // The bid is 1.0 + sent and the reader's ticks come at sent = 10 * i, so chunk 2 must hold
        // bid 21. A lost or swapped tick would break the sequence.
        for (int i = 0; i < chunks.size(); ++i)
            QVERIFY(chunks.at(i).contains("\"bid\":" + QByteArray::number(1 + 10 * i) + ","));
    }

    void formatsPerStream()
    {
        ApiFixture f;
        HttpTestClient iso(f.port());
        HttpTestClient unixClient(f.port());
        QVERIFY(iso.waitConnected());
        QVERIFY(unixClient.waitConnected());
        iso.get("/v1/stream/prices?includeSnapshot=false");
        unixClient.get("/v1/stream/prices?includeSnapshot=false", "X-Accept-Datetime-Format: unix\r\n");
        QTRY_COMPARE(f.factory.openStreams(), 2);
        f.mediator.price(QStringLiteral("EUR/USD"), 1.5, 1.6, t0);
        // One millisecond later with the same prices, so only the time may differ between the two
        // ticks of a stream.
        f.mediator.price(QStringLiteral("EUR/USD"), 1.5, 1.6, t0 + 1);
        QVERIFY(iso.waitChunks(2));
        QVERIFY(unixClient.waitChunks(2));
        QCOMPARE(iso.peekReply().chunks, (QList<QByteArray>{tick("EUR/USD", "2019-03-04T05:06:07.089Z", "1.5", "1.6"),
                                                            tick("EUR/USD", "2019-03-04T05:06:07.090Z", "1.5", "1.6")}));
        QCOMPARE(unixClient.peekReply().chunks, (QList<QByteArray>{tick("EUR/USD", "1551675967089", "1.5", "1.6"),
                                                             tick("EUR/USD", "1551675967090", "1.5", "1.6")}));
    }
};

VANTOREL_TEST_CLASS(tst_PriceStreamEndpoint)
#include "tst_PriceStreamEndpoint.moc"

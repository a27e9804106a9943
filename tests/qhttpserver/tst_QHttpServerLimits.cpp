#include "common/TestMain.h"

#include "ConnectionFlood.h"
#include "HttpTestClient.h"
#include "RawExchange.h"
#include "ServerFixture.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <vector>

namespace {

QByteArray headerLines(int count, int valueSize = 1)
{
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += "X-H" + QByteArray::number(i) + ": " + QByteArray(valueSize, 'v') + "\r\n";
    return out;
}

QByteArray chunkedBody(int size)
{
    QByteArray out;
    const int piece = 4096;
    for (int sent = 0; sent < size; sent += piece) {
        const int n = qMin(piece, size - sent);
        out += QByteArray::number(n, 16) + "\r\n" + QByteArray(n, 'b') + "\r\n";
    }
    return out + "0\r\n\r\n";
}

} // namespace

class tst_QHttpServerLimits : public QObject
{
    Q_OBJECT

private slots:
    void requestLimits_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("status");

        const QByteArray host = "Host: h\r\n";
        QTest::newRow("target at the limit") << "GET /" + QByteArray(8 * 1024 - 1, 'a') + " HTTP/1.1\r\n" + host + "\r\n"
                                             << 200;
        QTest::newRow("target too long") << "GET /" + QByteArray(8 * 1024, 'a') + " HTTP/1.1\r\n" + host + "\r\n" << 414;
        QTest::newRow("100 fields") << "GET / HTTP/1.1\r\n" + host + headerLines(99) + "\r\n" << 200;
        QTest::newRow("101 fields") << "GET / HTTP/1.1\r\n" + host + headerLines(100) + "\r\n" << 431;
        QTest::newRow("headers too large") << "GET / HTTP/1.1\r\n" + host + headerLines(2, 17 * 1024) + "\r\n" << 431;
        QTest::newRow("one huge header") << "GET / HTTP/1.1\r\n" + host + "X-Big: " + QByteArray(40 * 1024, 'v') + "\r\n\r\n"
                                         << 431;
        QTest::newRow("body at the limit") << "POST / HTTP/1.1\r\n" + host + "Content-Length: 65536\r\n\r\n"
                                                  + QByteArray(65536, 'b')
                                           << 200;
        QTest::newRow("declared body too large")
            << "POST / HTTP/1.1\r\n" + host + "Content-Length: 65537\r\n\r\n" + QByteArray(100, 'b') << 413;
        QTest::newRow("chunked body at the limit")
            << "POST / HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n\r\n" + chunkedBody(65536) << 200;
        QTest::newRow("chunked body too large")
            << "POST / HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n\r\n" + chunkedBody(70000) << 413;
        QTest::newRow("not HTTP") << QByteArray("HELLO THERE\r\n\r\n") << 400;
        QTest::newRow("broken header line") << "GET / HTTP/1.1\r\n" + host + "No colon here\r\n\r\n" << 400;
        QTest::newRow("bad chunk size") << "POST / HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n\r\nzz\r\n" << 400;
    }

    void requestLimits()
    {
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        ServerFixture f;
        HttpTestClient client(f.port());
        QVERIFY(client.waitConnected());
        client.send(request);
        const HttpReply reply = client.waitReply();
        QCOMPARE(reply.status, status);
        if (status != 200) {
            QCOMPARE(f.requests, 0);
            QCOMPARE(reply.header("connection"), QByteArray("close"));
            QVERIFY(client.waitClosed());
        } else {
            QCOMPARE(f.requests, 1);
        }
    }

    void requestTimeout_data()
    {
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<int>("status");
        QTest::newRow("headers unfinished") << QByteArray("GET / HTTP/1.1\r\nHost: h\r\n") << 408;
        QTest::newRow("body unfinished") << QByteArray("POST / HTTP/1.1\r\nHost: h\r\nContent-Length: 9\r\n\r\nabc")
                                         << 408;
        QTest::newRow("idle") << QByteArray() << 0;
    }

    void requestTimeout()
    {
        QFETCH(QByteArray, sent);
        QFETCH(int, status);
        QHttpServerLimits limits;
        limits.requestTimeoutMs = 200;
        ServerFixture f(limits);
        HttpTestClient client(f.port());
        QVERIFY(client.waitConnected());
        if (!sent.isEmpty())
            client.send(sent);
        QVERIFY(client.waitClosed());
        const HttpReply reply = client.peekReply();
        QCOMPARE(reply.status, status);
        QCOMPARE(f.requests, 0);
    }

    void idleKeepAliveClosesAfterTimeout()
    {
        QHttpServerLimits limits;
        limits.requestTimeoutMs = 200;
        ServerFixture f(limits);
        HttpTestClient client(f.port());
        QVERIFY(client.waitConnected());
        client.get("/a");
        QCOMPARE(client.waitReply().status, 200);
        QVERIFY(client.waitClosed());
        QVERIFY(client.buffer().isEmpty());
    }

    // At the limit the connection that has waited longest without a request gives way; the
    // newer one and the new one are served.
    void idleConnectionGivesWay()
    {
        QHttpServerLimits limits;
        limits.maxConnections = 2;
        ServerFixture f(limits);
        HttpTestClient oldest(f.port());
        QVERIFY(oldest.waitConnected());
        QTRY_COMPARE(f.server.connectionCount(), 1);
        HttpTestClient newer(f.port());
        QVERIFY(newer.waitConnected());
        QTRY_COMPARE(f.server.connectionCount(), 2);

        HttpTestClient fresh(f.port());
        QVERIFY(fresh.waitConnected());
        fresh.get("/fresh");
        QCOMPARE(fresh.waitReply().body, QByteArray("/fresh"));
        // The oldest was closed without an answer: it had asked nothing.
        QVERIFY(oldest.waitClosed());
        QVERIFY(oldest.buffer().isEmpty());
        newer.get("/newer");
        QCOMPARE(newer.waitReply().body, QByteArray("/newer"));
    }

    // A half-sent request makes way too, and its client learns why.
    void halfSentConnectionGivesWayWithStatus()
    {
        QHttpServerLimits limits;
        limits.maxConnections = 2;
        ServerFixture f(limits);
        HttpTestClient halfSent(f.port());
        QVERIFY(halfSent.waitConnected());
        halfSent.send("GET /never HTTP/1.1\r\nHost: h\r\n");
        QTRY_COMPARE(f.server.connectionCount(), 1);
        HttpTestClient idle(f.port());
        QVERIFY(idle.waitConnected());
        QTRY_COMPARE(f.server.connectionCount(), 2);

        HttpTestClient fresh(f.port());
        QVERIFY(fresh.waitConnected());
        fresh.get("/fresh");
        QCOMPARE(fresh.waitReply().body, QByteArray("/fresh"));
        QVERIFY(halfSent.waitClosed());
        QCOMPARE(halfSent.peekReply().status, 503);
        QCOMPARE(f.requests, 1);
        idle.get("/idle");
        QCOMPARE(idle.waitReply().body, QByteArray("/idle"));
    }

    // A half-sent request gives way before an idle connection, also one older than it: the
    // idle one may be a keep-alive client about to ask again.
    void halfSentGivesWayBeforeOlderIdle()
    {
        QHttpServerLimits limits;
        limits.maxConnections = 2;
        ServerFixture f(limits);
        HttpTestClient idle(f.port());
        QVERIFY(idle.waitConnected());
        QTRY_COMPARE(f.server.connectionCount(), 1);
        QTest::qWait(20);
        HttpTestClient halfSent(f.port());
        QVERIFY(halfSent.waitConnected());
        halfSent.send("GET /never HTTP/1.1\r\nHost: h\r\n");
        QTRY_COMPARE(f.server.connectionCount(), 2);
        // Until the server has read the half-sent bytes.
        QTest::qWait(50);

        HttpTestClient fresh(f.port());
        QVERIFY(fresh.waitConnected());
        fresh.get("/fresh");
        QCOMPARE(fresh.waitReply().body, QByteArray("/fresh"));
        QVERIFY(halfSent.waitClosed());
        QCOMPARE(halfSent.peekReply().status, 503);
        QVERIFY(!idle.isClosed());
        idle.get("/idle");
        QCOMPARE(idle.waitReply().body, QByteArray("/idle"));
        QCOMPARE(f.requests, 2);
    }

    // Connections that have never been served give way before one that has: a keep-alive
    // client keeps its connection while another floods the server, also when it has waited
    // longer than every one of the flood's.
    void servedConnectionOutlastsAFlood_data()
    {
        QTest::addColumn<bool>("halfSent");
        QTest::newRow("idle flood") << false;
        QTest::newRow("half-sent flood") << true;
    }

    void servedConnectionOutlastsAFlood()
    {
        QFETCH(bool, halfSent);
        QHttpServerLimits limits;
        limits.maxConnections = 4;
        ServerFixture f(limits);
        HttpTestClient served(f.port());
        QVERIFY(served.waitConnected());
        served.get("/first");
        QCOMPARE(served.waitReply().body, QByteArray("/first"));
        // Every connection of the flood is newer than the served one's last answer.
        QTest::qWait(20);

        std::vector<std::unique_ptr<HttpTestClient>> flood;
        for (int i = 0; i < 4 * limits.maxConnections; ++i) {
            flood.push_back(std::make_unique<HttpTestClient>(f.port()));
            QVERIFY(flood.back()->waitConnected());
            if (halfSent)
                flood.back()->send("GET /never HTTP/1.1\r\nHost: h\r\n");
            // Beyond the limit, the flood's oldest makes way.
            if (i >= limits.maxConnections - 1)
                QVERIFY2(flood.at(size_t(i - limits.maxConnections + 1))->waitClosed(), qPrintable(QString::number(i)));
            QTest::qWait(5);
        }
        QVERIFY(!served.isClosed());
        served.get("/again");
        QCOMPARE(served.waitReply().body, QByteArray("/again"));
        QCOMPARE(f.requests, 2);
    }

    // A program that opens connections as fast as the server closes them neither keeps the
    // server's loop accepting (a served client is answered while the flood goes on) nor takes
    // the served client's connection.
    void servedClientAnsweredDuringAFlood()
    {
        QHttpServerLimits limits;
        limits.maxConnections = 8;
        ServerFixture f(limits);
        HttpTestClient served(f.port());
        QVERIFY(served.waitConnected());
        served.get("/before");
        QCOMPARE(served.waitReply().body, QByteArray("/before"));

        ConnectionFlood flood(f.port(), 64, false, 8000);
        // Until the server has turned the flood's connections over many times.
        QTRY_VERIFY_WITH_TIMEOUT(flood.reopened() > 200 || !flood.running(), 10000);
        for (int i = 0; i < 20; ++i) {
            served.get("/during");
            const HttpReply reply = served.waitReply(10000);
            QVERIFY2(flood.running(), "the server answered nothing while the flood went on");
            QCOMPARE(reply.body, QByteArray("/during"));
            QVERIFY(!served.isClosed());
            QTest::qWait(2);
        }
        QVERIFY(flood.reopened() > 200);
        flood.stop();
        QCOMPARE(f.requests, 21);
    }

    // The head time-out counts from the first byte of the request, not from the connection:
    // a client that waits longer than it before asking, then sends its head in two pieces
    // within it, is served.
    void headTimeoutStartsAtTheFirstByte()
    {
        QHttpServerLimits limits;
        limits.headTimeoutMs = 1000;
        limits.requestTimeoutMs = 10000;
        ServerFixture f(limits);
        HttpTestClient client(f.port());
        QVERIFY(client.waitConnected());
        QTest::qWait(1600);
        QVERIFY(!client.isClosed());
        client.send("GET /late HTTP/1.1\r\n");
        QTest::qWait(100);
        client.send("Host: h\r\n\r\n");
        const HttpReply reply = client.waitReply();
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.body, QByteArray("/late"));
    }

    // Connections whose answers are in progress never give way: a new one is refused, and the
    // answers in progress complete.
    void busyConnectionsKeepTheirPlace()
    {
        QHttpServerLimits limits;
        limits.maxConnections = 2;
        ServerFixture f(limits);
        QList<QPointer<QHttpResponse>> held;
        f.handler = [&](QHttpRequest *, QHttpResponse *response) { held.append(response); };
        HttpTestClient a(f.port());
        HttpTestClient b(f.port());
        QVERIFY(a.waitConnected());
        QVERIFY(b.waitConnected());
        a.get("/a");
        b.get("/b");
        QTRY_COMPARE(held.size(), 2);

        HttpTestClient refused(f.port());
        QVERIFY(refused.waitConnected());
        refused.get("/c");
        const HttpReply reply = refused.waitReply();
        QCOMPARE(reply.status, 503);
        QCOMPARE(reply.header("connection"), QByteArray("close"));
        QVERIFY(refused.waitClosed());
        QCOMPARE(f.requests, 2);

        for (const auto &response : qAsConst(held)) {
            QVERIFY(response);
            response->setHeader(QStringLiteral("Content-Length"), QStringLiteral("2"));
            response->end("ok");
        }
        QCOMPARE(a.waitReply().body, QByteArray("ok"));
        QCOMPARE(b.waitReply().body, QByteArray("ok"));
    }

    // A refusal reaches a client that is still sending: the server reads the rest of the
    // request before it closes, so the connection ends with the answer and an orderly close,
    // not a reset that would take the answer with it.
    void refusalReadAfterTheRestOfTheRequest_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<int>("status");
        const QByteArray body(200 * 1024, 'b');
        QTest::newRow("server busy") << "POST /x HTTP/1.1\r\nHost: h\r\nContent-Length: " + QByteArray::number(body.size())
                                            + "\r\n\r\n" + body
                                     << true << 503;
        QTest::newRow("head too large") << "GET /x HTTP/1.1\r\nHost: h\r\nX-Big: " + QByteArray(40 * 1024, 'v') + "\r\n"
                                                  + "X-More: " + QByteArray(100 * 1024, 'w') + "\r\n\r\n"
                                        << false << 431;
        QTest::newRow("body too large") << "POST /x HTTP/1.1\r\nHost: h\r\nContent-Length: 300000\r\n\r\n"
                                                  + QByteArray(300000, 'x')
                                        << false << 413;
    }

    void refusalReadAfterTheRestOfTheRequest()
    {
        QFETCH(QByteArray, request);
        QFETCH(bool, busy);
        QFETCH(int, status);
        QHttpServerLimits limits;
        limits.maxConnections = 1;
        ServerFixture f(limits);
        QPointer<QHttpResponse> held;
        f.handler = [&](QHttpRequest *, QHttpResponse *response) { held = response; };
        std::unique_ptr<HttpTestClient> occupant;
        if (busy) {
            occupant.reset(new HttpTestClient(f.port()));
            QVERIFY(occupant->waitConnected());
            occupant->get("/hold");
            QTRY_VERIFY(held);
        }
        RawExchange exchange(f.port(), request);
        QTRY_VERIFY_WITH_TIMEOUT(exchange.finished(), 10000);
        QVERIFY2(exchange.answer().startsWith("HTTP/1.1 " + QByteArray::number(status)), exchange.answer().left(100).constData());
        QVERIFY2(exchange.endedCleanly(), qPrintable(exchange.ending()));
    }

    // A client that dribbles its head is cut at the head time-out, long before the request
    // time-out, however steadily the bytes come; an answer that streams for longer is not.
    void headTimeoutShorterThanStreaming()
    {
        QHttpServerLimits limits;
        limits.headTimeoutMs = 300;
        limits.requestTimeoutMs = 60000;
        ServerFixture f(limits);
        QPointer<QHttpResponse> streaming;
        f.handler = [&](QHttpRequest *, QHttpResponse *response) {
            streaming = response;
            response->setHeader(QStringLiteral("Transfer-Encoding"), QStringLiteral("chunked"));
            response->writeHead(200);
        };
        HttpTestClient stream(f.port());
        QVERIFY(stream.waitConnected());
        stream.get("/stream");
        QTRY_VERIFY(streaming);

        HttpTestClient dribbler(f.port());
        QVERIFY(dribbler.waitConnected());
        const QByteArray head = "GET /slow HTTP/1.1\r\nHost: h\r\nX-Pad: " + QByteArray(200, 'p') + "\r\n\r\n";
        QTimer drip;
        int sent = 0;
        QObject::connect(&drip, &QTimer::timeout, &drip, [&] {
            if (sent < head.size() - 1 && !dribbler.isClosed())
                dribbler.send(head.mid(sent++, 1));
        });
        drip.start(20);
        // A hang guard only: far above what a busy machine takes, far below the request's time-out.
        QVERIFY(dribbler.waitClosed(30000));
        QCOMPARE(dribbler.peekReply().status, 408);
        // Cut off while the head was still coming in: the time-out counts from its start, not
        // from its last byte (some 15 of its bytes go in the head's time, however busy the
        // machine: the drip and the server run on the same event loop).
        QVERIFY2(sent < head.size() - 1, qPrintable(QStringLiteral("%1 of %2 bytes").arg(sent).arg(head.size())));
        QCOMPARE(f.requests, 1);

        // The stream, open for longer than the head time-out, goes on.
        QVERIFY(streaming);
        streaming->write("3\r\nabc\r\n");
        QVERIFY(stream.waitBuffer("abc"));
        QVERIFY(!stream.isClosed());
    }

    void slowReaderDroppedAtOutputCap()
    {
        QHttpServerLimits limits;
        limits.maxPendingOutputBytes = 512 * 1024;
        ServerFixture f(limits);
        QPointer<QHttpResponse> held;
        qint64 maxPending = 0;
        const QByteArray piece(64 * 1024, 'p');
        QTimer pump;
        pump.setInterval(1);
        QObject::connect(&pump, &QTimer::timeout, &pump, [&] {
            if (!held)
                return;
            held->write(piece);
            maxPending = qMax(maxPending, held->pendingBytes());
        });
        f.handler = [&](QHttpRequest *, QHttpResponse *response) {
            held = response;
            response->writeHead(200);
            pump.start();
        };
        HttpTestClient client(f.port());
        QVERIFY(client.waitConnected());
        client.get("/flood");
        client.stopReading();
        // Kernel buffers take some megabytes first; then the cap must cut the client off.
        QTRY_VERIFY_WITH_TIMEOUT(held.isNull(), 30000);
        QVERIFY(maxPending <= limits.maxPendingOutputBytes);
    }

    void stalledReaderDropped()
    {
        QHttpServerLimits limits;
        limits.writeStallTimeoutMs = 300;
        ServerFixture f(limits);
        QPointer<QHttpResponse> held;
        f.handler = [&](QHttpRequest *, QHttpResponse *response) {
            held = response;
            response->writeHead(200);
            // More than the kernel buffers hold, once; then silence.
            response->write(QByteArray(6 * 1024 * 1024, 's'));
        };
        HttpTestClient client(f.port());
        QVERIFY(client.waitConnected());
        client.stopReading();
        client.get("/once");
        QTRY_VERIFY_WITH_TIMEOUT(held.isNull(), 10000);
    }

    void slowButSteadyReaderKept()
    {
        QHttpServerLimits limits;
        // Far above the reader's pauses, yet far below the time the answer takes in all.
        limits.writeStallTimeoutMs = 1500;
        ServerFixture f(limits);
        const int total = 2 * 1024 * 1024;
        f.handler = [&](QHttpRequest *, QHttpResponse *response) {
            response->setHeader(QStringLiteral("Content-Length"), QString::number(total));
            response->writeHead(200);
            response->end(QByteArray(total, 'r'));
        };
        HttpTestClient client(f.port());
        QVERIFY(client.waitConnected());
        client.stopReading();
        client.get("/steady");
        // Take the answer in small bites.
        client.socket().setReadBufferSize(8 * 1024);
        QByteArray got;
        QElapsedTimer clock;
        clock.start();
        // A hang guard far above the few seconds the answer takes on a busy machine.
        while (got.size() < total + 64 && clock.elapsed() < 60000
               && client.socket().state() == QAbstractSocket::ConnectedState) {
            QTest::qWait(10);
            got += client.socket().read(8 * 1024);
            const int head = got.indexOf("\r\n\r\n");
            if (head >= 0 && got.size() >= head + 4 + total)
                break;
        }
        QVERIFY(got.startsWith("HTTP/1.1 200"));
        QCOMPARE(got.size() - got.indexOf("\r\n\r\n") - 4, total);
        // Well over the stall limit went by: the reader was slow, and it was kept.
        QVERIFY2(clock.elapsed() > limits.writeStallTimeoutMs, qPrintable(QString::number(clock.elapsed())));
    }
};

VANTOREL_TEST_CLASS(tst_QHttpServerLimits)
#include "tst_QHttpServerLimits.moc"

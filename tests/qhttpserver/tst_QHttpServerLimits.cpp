#include "common/TestMain.h"

#include "HttpTestClient.h"
#include "ServerFixture.h"

#include <QPointer>
#include <QTimer>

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

    void connectionLimit()
    {
        QHttpServerLimits limits;
        limits.maxConnections = 2;
        ServerFixture f(limits);
        HttpTestClient a(f.port());
        HttpTestClient b(f.port());
        QVERIFY(a.waitConnected());
        QVERIFY(b.waitConnected());
        QTRY_COMPARE(f.server.connectionCount(), 2);

        HttpTestClient refused(f.port());
        QVERIFY(refused.waitClosed());
        QCOMPARE(refused.peekReply().status, 503);

        a.socket().disconnectFromHost();
        QTRY_COMPARE(f.server.connectionCount(), 1);
        HttpTestClient c(f.port());
        QVERIFY(c.waitConnected());
        c.get("/c");
        QCOMPARE(c.waitReply().body, QByteArray("/c"));
        b.get("/b");
        QCOMPARE(b.waitReply().body, QByteArray("/b"));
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

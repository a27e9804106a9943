/*
 * Tests an HTTP server over real loopback sockets by sending raw request bytes and checking both
 * what the handler saw and what came back. A test builds its server, installs a handler that
 * records or shapes the answer, and then lets a client talk to it. Server and handler run on the
 * test's own event loop, so nothing is answered unless the test waits in a way that spins that
 * loop. Where the manner of closing matters, a blocking client on its own thread takes the place
 * of the Qt one, because it can tell an orderly close from a reset.
 */
#include "common/TestMain.h"

#include "HttpTestClient.h"
#include "RawExchange.h"
#include "ServerFixture.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTimer>
#include <QUrlQuery>

// Qt Test calls a slot once for each row that the slot of the same name with _data has filled in.
// No state is kept in the class: every test has a server of its own on a port of its own, so the
// tests can run in any order.
class tst_QHttpServer : public QObject
{
    Q_OBJECT

private slots:
    void parsesRequestAfterItsBody()
    {
        ServerFixture f;
        QVERIFY(f.listening);
        QString method, path, query, header, version;
        QByteArray body;
        // The handler copies what it needs into locals, so the checks below run after the reply
        // and do not touch the request object.
        f.handler = [&](QHttpRequest *request, QHttpResponse *response) {
            method = request->method();
            path = request->path();
            query = QUrlQuery(request->url()).queryItemValue(QStringLiteral("a"));
            header = request->header(QStringLiteral("X-TEST"));
            version = request->httpVersion();
            body = request->body();
            ServerFixture::echoPath(request, response);
        };
        HttpTestClient client(f.port());
        QVERIFY(client.waitConnected());
        // The declared length is 10 and only the 5 bytes of "hello" go out here. The field is sent
        // twice under names that differ in case, and is expected as one value joined in order of
        // arrival. In the query, "1%202" is "1", an escaped space and "2".
        client.send("POST /v1/x?a=1%202 HTTP/1.1\r\nHost: h\r\nx-test: one\r\nX-Test: two\r\n"
                    "Content-Length: 10\r\n\r\nhello");
        // The rest of the body comes later; the request must not be announced before it.
        QTest::qWait(30);
        client.send("world");
        const HttpReply reply = client.waitReply();
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.body, QByteArray("/v1/x"));
        QCOMPARE(method, QStringLiteral("POST"));
        QCOMPARE(path, QStringLiteral("/v1/x"));
        QCOMPARE(query, QStringLiteral("1 2"));
        QCOMPARE(header, QStringLiteral("one, two"));
        QCOMPARE(version, QStringLiteral("1.1"));
        QCOMPARE(body, QByteArray("helloworld"));
        // One call for a request that came in two pieces; a call made too early would also have
        // shown "hello" alone as the body.
        QCOMPARE(f.requests, 1);
    }

    // The "answer" column selects a branch of the handler in keepAlive(). "connectionHeader" is
    // the Connection value expected in the first reply, empty where none is expected.
    void keepAlive_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("staysOpen");
        QTest::addColumn<QByteArray>("connectionHeader");

        const QByteArray get11 = "GET /a HTTP/1.1\r\nHost: h\r\n\r\n";
        QTest::newRow("1.1 with length") << get11 << "length" << true << QByteArray();
        QTest::newRow("1.1 asks to close") << QByteArray("GET /a HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n")
                                           << "length" << false << QByteArray("close");
        QTest::newRow("1.0") << QByteArray("GET /a HTTP/1.0\r\n\r\n") << "length" << false << QByteArray("close");
        QTest::newRow("1.0 keep-alive") << QByteArray("GET /a HTTP/1.0\r\nConnection: keep-alive\r\n\r\n") << "length"
                                        << true << QByteArray("keep-alive");
        // Without a length or chunks only the end of the connection can mark the end of the body,
        // so the head has to announce the close.
        QTest::newRow("no length") << get11 << "raw" << false << QByteArray("close");
        // The head has already gone out, without a Connection header, when the body turns out to
        // be 2 bytes instead of 3. Closing is then the only way left to tell the client that the
        // answer is broken, and so it is with the chunked rows below that expect a close without
        // the header.
        QTest::newRow("short of its length") << get11 << "short" << false << QByteArray();
        QTest::newRow("handler closes") << get11 << "close" << false << QByteArray("close");
        // A chunked answer ends where its last chunk does: the connection can go on.
        QTest::newRow("chunked") << get11 << "chunked" << true << QByteArray();
        QTest::newRow("chunked in pieces") << get11 << "chunked pieces" << true << QByteArray();
        // Chunked coding belongs to HTTP/1.1, so for a 1.0 client the end of the body is the
        // close, even though it asked for keep-alive.
        QTest::newRow("chunked 1.0 keep-alive") << QByteArray("GET /a HTTP/1.0\r\nConnection: keep-alive\r\n\r\n")
                                                << "chunked" << false << QByteArray("close");
        QTest::newRow("chunked, many in one write") << get11 << "chunked block" << true << QByteArray();
        QTest::newRow("chunked, one size wrong among many") << get11 << "chunked block wrong" << false << QByteArray();
        // Chunks the writer framed itself are taken as they are, unless a chunk was left open.
        QTest::newRow("chunks framed by the writer") << get11 << "chunked framed" << true << QByteArray();
        QTest::newRow("framed after an open chunk") << get11 << "chunked framed late" << true << QByteArray();
        QTest::newRow("framed after an open chunk, wrong") << get11 << "chunked framed late wrong" << false << QByteArray();
        QTest::newRow("chunked without last chunk") << get11 << "chunked unended" << false << QByteArray();
        QTest::newRow("chunked, size wrong") << get11 << "chunked wrong" << false << QByteArray();
        QTest::newRow("chunked, bytes after the end") << get11 << "chunked extra" << false << QByteArray();
    }

    // Sends the same request twice where the connection should stay open. The second reply proves
    // that the first one ended exactly where the client thought it did.
    void keepAlive()
    {
        QFETCH(QByteArray, request);
        QFETCH(QString, answer);
        QFETCH(bool, staysOpen);
        QFETCH(QByteArray, connectionHeader);

        ServerFixture f;
        f.handler = [&](QHttpRequest *, QHttpResponse *response) {
            if (answer == QLatin1String("raw")) {
                response->writeHead(200);
                response->write("abc");
                response->end();
                return;
            }
            if (answer.startsWith(QLatin1String("chunked"))) {
                response->setHeader(QStringLiteral("Transfer-Encoding"), QStringLiteral("chunked"));
                response->writeHead(200);
                if (answer == QLatin1String("chunked pieces")) {
                    // The cuts fall inside a size line, between CR and LF, and inside the last
                    // chunk, so the server has to carry its place in the framing from one write to
                    // the next. Joined, the pieces are a chunk of 3, a chunk of hex a (10 bytes)
                    // and the last chunk.
                    for (const char *piece : {"3", "\r", "\nabc", "\r\n", "a\r\n0123456789\r", "\n0\r", "\n\r\n"})
                        response->write(piece);
                    response->end();
                } else if (answer.startsWith(QLatin1String("chunked block"))) {
                    QByteArray block;
                    for (int i = 0; i < 100; ++i) {
                        // The data itself ends in CR LF, so chunk ends can be found only by
                        // counting, not by looking for a line end. The growing number makes the
                        // sizes run from 11 to 16 bytes, which gives size lines of one and of two
                        // hex digits.
                        const QByteArray json = "{\"row\":" + QByteArray::number(i * 7919) + "}\r\n";
                        // Row 57 holds 451383 and is 16 bytes long, hex 10. The wrong variant says
                        // 11, so the CR after the data is counted as data and a lone LF stands
                        // where CR LF is due. The 57 chunks before it are right, so checking only
                        // the start of the block would not find it.
                        const bool wrong = i == 57 && answer.endsWith(QLatin1String("wrong"));
                        block += QByteArray::number(json.size() + (wrong ? 1 : 0), 16) + "\r\n" + json + "\r\n";
                    }
                    response->end(block + "0\r\n\r\n");
                } else if (answer == QLatin1String("chunked framed")) {
                    // The second argument is true only in the call that brings the last chunk.
                    response->writeChunks("3\r\nabc\r\n", false);
                    response->writeChunks("0\r\n\r\n", true);
                    response->end();
                } else if (answer.startsWith(QLatin1String("chunked framed late"))) {
                    // Leaves a chunk of 3 open with 2 bytes in it. The framed block that follows
                    // has to be read as its continuation: "c" completes the chunk, while "cd" puts
                    // a "d" where the CR is due.
                    response->write("3\r\nab");
                    response->writeChunks(answer.endsWith(QLatin1String("wrong")) ? "cd\r\n0\r\n\r\n" : "c\r\n0\r\n\r\n", true);
                    response->end();
                } else if (answer == QLatin1String("chunked unended")) {
                    // The chunk is whole, but the last chunk of size 0 is missing, so a client
                    // would go on waiting if the connection stayed open.
                    response->end("3\r\nabc\r\n");
                } else if (answer == QLatin1String("chunked wrong")) {
                    // A size of 4 for "abc" takes in the CR as the fourth byte, and the LF that
                    // follows is not the line end due there.
                    response->end("4\r\nabc\r\n0\r\n\r\n");
                } else if (answer == QLatin1String("chunked extra")) {
                    // On a connection that stays open, "xyz" would be read as the start of the
                    // next answer.
                    response->end("3\r\nabc\r\n0\r\n\r\nxyz");
                } else {
                    response->end("3\r\nabc\r\n0\r\n\r\n");
                }
                return;
            }
            // Headers have to be set before writeHead(), which sends the head.
            if (answer == QLatin1String("close"))
                response->setHeader(QStringLiteral("Connection"), QStringLiteral("close"));
            response->setHeader(QStringLiteral("Content-Length"), QStringLiteral("3"));
            response->writeHead(200);
            response->end(answer == QLatin1String("short") ? "ab" : "abc");
        };
        HttpTestClient client(f.port());
        QVERIFY(client.waitConnected());
        client.send(request);
        const HttpReply first = client.waitReply();
        QCOMPARE(first.status, 200);
        QCOMPARE(first.header("connection"), connectionHeader);
        if (staysOpen) {
            const QByteArray body = first.body;
            client.send(request);
            // Any byte left over from the first answer would stand in front of this status line
            // and spoil the second reply.
            const HttpReply second = client.waitReply();
            QCOMPARE(second.status, 200);
            QCOMPARE(second.body, body);
            QCOMPARE(f.requests, 2);
            QVERIFY(!client.isClosed());
        } else {
            // The request count shows that the close came after the handler's answer and not in
            // place of it.
            QVERIFY(client.waitClosed());
            QCOMPARE(f.requests, 1);
        }
    }

    // Four requests arrive in one write and the first is answered late. This gives the server
    // every chance to announce the others too early, which the order of events would show.
    void pipelinedRequestsAnsweredInOrder()
    {
        ServerFixture f;
        QStringList events;
        f.handler = [&](QHttpRequest *request, QHttpResponse *response) {
            const QString path = request->path();
            events << QStringLiteral("request ") + path;
            // The path is copied into the lambda, so that the event can be named without going
            // back to the request when done is emitted.
            QObject::connect(response, &QHttpResponse::done, response, [&events, path] { events << QStringLiteral("done ") + path; });
            if (path == QLatin1String("/slow")) {
                // With the response as its context, the timer's call is dropped if the response is
                // destroyed first.
                QTimer::singleShot(50, response, [request, response] { ServerFixture::echoPath(request, response); });
                return;
            }
            ServerFixture::echoPath(request, response);
        };
        HttpTestClient client(f.port());
        QVERIFY(client.waitConnected());
        // The 3 body bytes of /b run straight into "GET /c", so the parser has to stop at the
        // declared length and keep the rest for the next request.
        client.send("GET /slow HTTP/1.1\r\nHost: h\r\n\r\nGET /a HTTP/1.1\r\nHost: h\r\n\r\n"
                    "POST /b HTTP/1.1\r\nHost: h\r\nContent-Length: 3\r\n\r\nxyzGET /c HTTP/1.1\r\nHost: h\r\n\r\n");
        QCOMPARE(client.waitReply().body, QByteArray("/slow"));
        QCOMPARE(client.waitReply().body, QByteArray("/a"));
        QCOMPARE(client.waitReply().body, QByteArray("/b"));
        QCOMPARE(client.waitReply().body, QByteArray("/c"));
        // Four requests with two events each. The last done may come after the client already has
        // the body, hence the wait.
        QTRY_COMPARE(events.size(), 8);
        // Each request is announced only after the one before has finished.
        QCOMPARE(events, QStringList({"request /slow", "done /slow", "request /a", "done /a", "request /b", "done /b",
                                      "request /c", "done /c"}));
    }

    // A malformed request sent behind a valid one is answered 400 once the valid one has had
    // its answer, however that answer is made, and the connection then closes in order.
    void malformedAfterValidAnswered400_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::newRow("answered at once") << QByteArray("/now");
        QTest::newRow("answered later") << QByteArray("/later");
        QTest::newRow("large answer") << QByteArray("/large");
    }

    // Uses the blocking client because the ending is half of the test: a reset could throw away
    // the 400, and even the answer before it, while they are still unread.
    void malformedAfterValidAnswered400()
    {
        QFETCH(QByteArray, path);
        ServerFixture f;
        f.handler = [](QHttpRequest *request, QHttpResponse *response) {
            if (request->path() == QLatin1String("/later")) {
                QTimer::singleShot(50, response, [request, response] { ServerFixture::echoPath(request, response); });
                return;
            }
            if (request->path() == QLatin1String("/large")) {
                // At 3 MiB the answer is not expected to go out in one piece, so the 400 has to
                // wait behind output that is still queued.
                const QByteArray body(3 * 1024 * 1024, 'x');
                response->setHeader(QStringLiteral("Content-Length"), QString::number(body.size()));
                response->writeHead(200);
                response->end(body);
                return;
            }
            ServerFixture::echoPath(request, response);
        };
        RawExchange exchange(f.port(), "GET " + path + " HTTP/1.1\r\nHost: h\r\n\r\nGARBAGE / HTTP/1.1\r\n\r\n");
        // This wait also spins the event loop the server runs on. Joining the client's thread
        // without it would leave that thread waiting for an answer nobody sends, until its socket
        // times out.
        QTRY_VERIFY_WITH_TIMEOUT(exchange.finished(), 10000);
        const QByteArray answer = exchange.answer();
        QVERIFY2(answer.startsWith("HTTP/1.1 200"), answer.left(100).constData());
        // Looks at the last status line in the stream. Neither the echoed path nor the body of x's
        // can contain "HTTP/1.1 ", so the search cannot land inside the first answer.
        QVERIFY2(answer.mid(answer.lastIndexOf("HTTP/1.1 ")).startsWith("HTTP/1.1 400"), answer.right(200).constData());
        QVERIFY2(exchange.endedCleanly(), qPrintable(exchange.ending()));
        // The malformed request is answered by the server itself and never reaches the handler.
        QCOMPARE(f.requests, 1);
    }

    void doneOnceAfterFlush()
    {
        ServerFixture f;
        int done = 0;
        // Starts at -1 so that a done that never came cannot pass for one with 0 bytes pending.
        qint64 pendingAtDone = -1;
        const QByteArray big(3 * 1024 * 1024, 'x');
        f.handler = [&](QHttpRequest *request, QHttpResponse *response) {
            if (request->path() != QLatin1String("/big")) {
                ServerFixture::echoPath(request, response);
                return;
            }
            QObject::connect(response, &QHttpResponse::done, response, [&done, &pendingAtDone, response] {
                ++done;
                pendingAtDone = response->pendingBytes();
            });
            response->setHeader(QStringLiteral("Content-Length"), QString::number(big.size()));
            response->writeHead(200);
            // The two parts, 1000 and 3144728 bytes, add up to the declared 3145728. Done has to
            // wait for both to leave the queue, not merely for the call to end().
            response->write(big.left(1000));
            response->end(big.mid(1000));
            // Ending twice and writing after the end change nothing.
            response->end("more");
            response->write("more");
        };
        HttpTestClient client(f.port());
        QVERIFY(client.waitConnected());
        client.get("/big");
        const HttpReply reply = client.waitReply(20000);
        QVERIFY(reply.complete);
        QCOMPARE(reply.body.size(), big.size());
        QTRY_COMPARE(done, 1);
        QCOMPARE(pendingAtDone, qint64(0));
        // The connection is still usable and nothing extra was sent.
        client.get("/next");
        // If either "more" had been sent, it would stand before this status line. The handler does
        // not count done for /next, so the count after it shows that /big did not report a second
        // time.
        QCOMPARE(client.waitReply().status, 200);
        QCOMPARE(done, 1);
    }

    // The last answer of a closing connection reaches the client whole, also when it backs up
    // and the client sends more meanwhile.
    void closingAnswerFlushedWhole()
    {
        ServerFixture f;
        const QByteArray big(4 * 1024 * 1024, 'c');
        // The server owns the response and may delete it at any time; the QPointer turns null when
        // it does.
        QPointer<QHttpResponse> held;
        f.handler = [&](QHttpRequest *, QHttpResponse *response) {
            held = response;
            response->setHeader(QStringLiteral("Connection"), QStringLiteral("close"));
            response->setHeader(QStringLiteral("Content-Length"), QString::number(big.size()));
            response->writeHead(200);
            response->end(big);
        };
        HttpTestClient client(f.port());
        QVERIFY(client.waitConnected());
        // Reading stops before the request goes out, so that the answer fills the kernel buffers
        // and the remainder stays queued in the server.
        client.stopReading();
        client.get("/big");
        QTRY_VERIFY(held && held->pendingBytes() > 0);
        // The answer in progress has announced the close, so these bytes must not be served as a
        // request; the count at the end stays at 1.
        client.get("/more");
        client.send(QByteArray(1000, 'x'));
        client.resumeReading();
        const HttpReply reply = client.waitReply(20000);
        QVERIFY(reply.complete);
        QCOMPARE(reply.body.size(), big.size());
        QVERIFY(client.waitClosed());
        QCOMPARE(f.requests, 1);
    }

    void clientGoneBeforeEnd()
    {
        ServerFixture f;
        QPointer<QHttpResponse> held;
        QPointer<QObject> child;
        int done = 0;
        f.handler = [&](QHttpRequest *, QHttpResponse *response) {
            held = response;
            // Stands for whatever a handler ties to the lifetime of its response: as a child
            // object it has to go when the response goes.
            child = new QObject(response);
            QObject::connect(response, &QHttpResponse::done, response, [&done] { ++done; });
            response->writeHead(200);
            response->write("partial");
        };
        {
            HttpTestClient client(f.port());
            QVERIFY(client.waitConnected());
            client.get("/hang");
            QVERIFY(client.waitBuffer("partial"));
            // Drops the connection at once, while the server's answer has been begun but not
            // ended.
            client.socket().abort();
        }
        QTRY_VERIFY(!held || !held->isConnected());
        // The response may be gone already or still be waiting for its deletion; both are allowed,
        // so the late calls are made only if it still exists.
        if (held) {
            // Writing to a client that has gone does nothing.
            held->write("late");
            held->end("late");
        }
        QTRY_VERIFY(held.isNull());
        QVERIFY(child.isNull());
        // Done reports an answer that was sent in full, so a client that leaves early must not set
        // it off.
        QCOMPARE(done, 0);
    }

    void abortLeavesAnswerUnfinished()
    {
        ServerFixture f;
        int done = 0;
        f.handler = [&](QHttpRequest *, QHttpResponse *response) {
            QObject::connect(response, &QHttpResponse::done, response, [&done] { ++done; });
            response->setHeader(QStringLiteral("Transfer-Encoding"), QStringLiteral("chunked"));
            response->writeHead(200);
            response->write("5\r\nhello\r\n");
            response->abort();
            // This last chunk would complete the answer if it were still sent after abort(); the
            // client must see the reply as unfinished.
            response->write("0\r\n\r\n");
        };
        HttpTestClient client(f.port());
        QVERIFY(client.waitConnected());
        client.get("/cut");
        QVERIFY(client.waitClosed());
        const HttpReply reply = client.peekReply();
        QCOMPARE(reply.status, 200);
        // What was written before abort() still reaches the client.
        QCOMPARE(reply.chunks, QList<QByteArray>{"hello"});
        QVERIFY(!reply.complete);
        QCOMPARE(done, 0);
    }

    // A HEAD answer carries the head only; the connection stays in step for the next request.
    void headAnswerHasNoBody()
    {
        ServerFixture f;
        HttpTestClient client(f.port());
        QVERIFY(client.waitConnected());
        client.send("HEAD /head HTTP/1.1\r\nHost: h\r\n\r\nGET /next HTTP/1.1\r\nHost: h\r\n\r\n");
        // Works on the raw buffer, because a reader that goes by Content-Length alone would take 5
        // bytes of the second answer as the body of the first. The wait ends when both heads and
        // the body of the second answer are there.
        QVERIFY(QTest::qWaitFor([&] { return client.buffer().count("HTTP/1.1 200") == 2 && client.buffer().endsWith("/next"); }));
        const QByteArray all = client.buffer();
        // Searching from offset 1 skips the status line at the start of the buffer.
        const int second = all.indexOf("HTTP/1.1 200", 1);
        // The length is that of "/head", the body a GET would have had. The handler passes that
        // body to end() as usual, so it is the server that leaves it out.
        QVERIFY(all.left(second).contains("Content-Length: 5\r\n"));
        QVERIFY(all.left(second).endsWith("\r\n\r\n"));
        QCOMPARE(all.mid(second).right(5), QByteArray("/next"));
        QCOMPARE(f.requests, 2);
    }

    void expectContinue()
    {
        ServerFixture f;
        f.handler = [](QHttpRequest *request, QHttpResponse *response) {
            response->setHeader(QStringLiteral("Content-Length"), QString::number(request->body().size()));
            // Calls end() without writeHead(), so this also covers the head that is then sent by
            // itself with status 200.
            response->end(request->body());
        };
        HttpTestClient client(f.port());
        QVERIFY(client.waitConnected());
        client.send("POST /p HTTP/1.1\r\nHost: h\r\nExpect: 100-continue\r\nContent-Length: 4\r\n\r\n");
        // No body byte has been sent yet, so the interim answer has to come from the head alone.
        QVERIFY(client.waitBuffer("HTTP/1.1 100 Continue\r\n\r\n"));
        client.send("data");
        const HttpReply reply = client.waitReply();
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.body, QByteArray("data"));
    }

    // Only an HTTP/1.1 client is told to go on, and once however often it asks.
    void expectContinueOnlyForHttp11_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("continues");
        const QByteArray expect = "Expect: 100-continue\r\n";
        // The body follows without waiting for the interim answer, and the close lets the blocking
        // client read to the end of the stream.
        const QByteArray rest = "Content-Length: 4\r\nConnection: close\r\n\r\ndata";
        QTest::newRow("1.1") << "POST /p HTTP/1.1\r\nHost: h\r\n" + expect + rest << 1;
        // The second field differs in case in both name and value, and still counts as the same
        // demand.
        QTest::newRow("1.1 asking twice") << "POST /p HTTP/1.1\r\nHost: h\r\n" + expect + "expect: 100-Continue\r\n" + rest
                                          << 1;
        QTest::newRow("1.0") << "POST /p HTTP/1.0\r\n" + expect + rest << 0;
        QTest::newRow("0.9") << "POST /p HTTP/0.9\r\n" + expect + rest << 0;
    }

    void expectContinueOnlyForHttp11()
    {
        QFETCH(QByteArray, request);
        QFETCH(int, continues);
        ServerFixture f;
        RawExchange exchange(f.port(), request);
        QTRY_VERIFY_WITH_TIMEOUT(exchange.finished(), 10000);
        const QByteArray answer = exchange.answer();
        QCOMPARE(int(answer.count("100 Continue")), continues);
        // The status line says HTTP/1.1 for the older clients too.
        QVERIFY2(answer.contains("HTTP/1.1 200"), answer.constData());
        QCOMPARE(f.requests, 1);
    }

    // HTTP/1.1 names its host once: a request without a Host header, or with two, is refused
    // before anyone sees it; HTTP/1.0 needs none.
    void hostRequired_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("status");
        QTest::newRow("1.1 without host") << QByteArray("GET /a HTTP/1.1\r\n\r\n") << 400;
        // The names differ only in case, so they count as the same field given twice.
        QTest::newRow("1.1 with two") << QByteArray("GET /a HTTP/1.1\r\nHost: h\r\nhost: g\r\n\r\n") << 400;
        // An empty value still counts as naming the host. The request asks for a close because the
        // client reads until the connection ends; the refused requests are closed without asking.
        QTest::newRow("1.1 with an empty one") << QByteArray("GET /a HTTP/1.1\r\nHost:\r\nConnection: close\r\n\r\n") << 200;
        QTest::newRow("1.0 without host") << QByteArray("GET /a HTTP/1.0\r\n\r\n") << 200;
        // The first request is answered 200 and only the second is refused, so the check has to
        // look at the last status line.
        QTest::newRow("after a served request") << QByteArray("GET /a HTTP/1.1\r\nHost: h\r\n\r\nGET /b HTTP/1.1\r\n\r\n")
                                                << 400;
    }

    void hostRequired()
    {
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        ServerFixture f;
        RawExchange exchange(f.port(), request);
        QTRY_VERIFY_WITH_TIMEOUT(exchange.finished(), 10000);
        const QByteArray answer = exchange.answer();
        const int last = answer.lastIndexOf("HTTP/1.1 ");
        QVERIFY2(answer.mid(last).startsWith("HTTP/1.1 " + QByteArray::number(status)), answer.constData());
        QVERIFY2(exchange.endedCleanly(), qPrintable(exchange.ending()));
        // The handler ran once for each 200 and not at all for a refused request: 0 calls where
        // the only answer is 400, 1 where a served request comes first.
        QCOMPARE(f.requests, int(answer.count("HTTP/1.1 200")));
    }

    void absoluteTarget()
    {
        ServerFixture f;
        HttpTestClient client(f.port());
        QVERIFY(client.waitConnected());
        client.send("GET http://127.0.0.1/v1/prices?x=1 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        // The scheme and host are taken off, and the query is not part of the path.
        QCOMPARE(client.waitReply().body, QByteArray("/v1/prices"));
    }

    // A target that starts with "/" is a path and a query, also when it starts with "//": no
    // part of it is taken for a host. Only the absolute form names one.
    void targetForms_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("query");
        // The query item comes back with %2F still escaped, whereas an escaped space is decoded,
        // as the row with "1%202" shows.
        QTest::newRow("path") << QByteArray("/v1/prices?instruments=EUR%2FUSD") << "/v1/prices" << QString()
                              << "EUR%2FUSD";
        // By the general URL rules a reference that starts with "//" names a host, so parsing the
        // target as it stands would yield the host "localhost" and the path "/v1/prices".
        QTest::newRow("two slashes and a name") << QByteArray("//localhost/v1/prices?instruments=EUR%2FUSD")
                                                << "//localhost/v1/prices" << QString() << "EUR%2FUSD";
        QTest::newRow("two slashes, name and port") << QByteArray("//localhost:5000/v1/prices?instruments=x")
                                                    << "//localhost:5000/v1/prices" << QString() << "x";
        QTest::newRow("two slashes and an address") << QByteArray("//[::1]/v1/ticks?instruments=x") << "//[::1]/v1/ticks"
                                                    << QString() << "x";
        QTest::newRow("three slashes") << QByteArray("///v1/prices?instruments=x") << "///v1/prices" << QString() << "x";
        // In the path both escapes are decoded: "%20" becomes a space and "%2F" a slash, which
        // gives "//a b//".
        QTest::newRow("escapes kept as a path keeps them") << QByteArray("//a%20b/%2F?instruments=1%202")
                                                           << "//a b//" << QString() << "1 2";
        QTest::newRow("absolute form") << QByteArray("http://localhost:5000/v1/prices?instruments=x") << "/v1/prices"
                                       << "localhost" << "x";
    }

    void targetForms()
    {
        QFETCH(QByteArray, target);
        QFETCH(QString, path);
        QFETCH(QString, host);
        QFETCH(QString, query);
        ServerFixture f;
        QString seenPath, seenHost, seenQuery;
        QByteArray raw;
        f.handler = [&](QHttpRequest *request, QHttpResponse *response) {
            seenPath = request->path();
            seenHost = request->url().host();
            seenQuery = QUrlQuery(request->url()).queryItemValue(QStringLiteral("instruments"));
            raw = request->rawTarget();
            ServerFixture::echoPath(request, response);
        };
        HttpTestClient client(f.port());
        QVERIFY(client.waitConnected());
        client.send("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        QCOMPARE(client.waitReply().status, 200);
        QCOMPARE(seenPath, path);
        QCOMPARE(seenHost, host);
        QCOMPARE(seenQuery, query);
        // The raw target keeps the bytes as they were sent, with escapes and query, whatever the
        // parsed URL makes of them.
        QCOMPARE(raw, target);
    }

    void listensOnSeveralAddresses()
    {
        QHttpServer server;
        // With port 0 the system picks a free port, which is read back for the second address.
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        const quint16 port = server.serverPort();
        QVERIFY(port != 0);
        // A machine without IPv6 refuses this address. That is no failure of the server, so the
        // expected number of addresses follows the result.
        const bool v6 = server.listen(QHostAddress::LocalHostIPv6, port);
        QCOMPARE(server.serverAddresses().size(), v6 ? 2 : 1);
        QCOMPARE(server.serverAddresses().first(), QHostAddress(QHostAddress::LocalHost));
        // A port in use is reported, not hidden.
        QHttpServer other;
        QVERIFY(!other.listen(QHostAddress::LocalHost, port));
        QVERIFY(!other.errorString().isEmpty());
        QVERIFY(!other.isListening());
        server.close();
        QVERIFY(!server.isListening());
        // After close() the old port must no longer be reported, though two addresses may have
        // shared it.
        QCOMPARE(server.serverPort(), quint16(0));
    }
};

// The include below brings in the meta-object code, which a Q_OBJECT class defined in a .cpp file
// needs in that same file.
VANTOREL_TEST_CLASS(tst_QHttpServer)
#include "tst_QHttpServer.moc"

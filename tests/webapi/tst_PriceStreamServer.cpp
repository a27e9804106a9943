/*
 * Checks the server around the endpoints: the port and addresses it listens on, which Host and
 * Origin it answers, how a request target is split, how fast it takes on connections, and how long
 * handlers live. Some tests use ApiFixture, with a fake mediator behind the endpoints, to see that
 * a refused request reads no market data. Others use SilentServer, whose stub handlers record the
 * URLs and shutdown times they get. The port can come from an environment variable, so code here
 * that starts a server itself sets that variable for its own scope first.
 */
#include "common/TestMain.h"

#include "ApiFixture.h"

#include "platform/qhttpserver/QHttpRequest.h"
#include "platform/qhttpserver/QHttpResponse.h"
#include "platform/qhttpserver/QHttpServer.h"
#include "webapi/RequestHandler.h"
#include "webapi/RequestHandlerFactory.h"

#include <QNetworkInterface>
#include <QPointer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>
#include <memory>
#include <vector>

using namespace hvapi::web;

namespace {

// Port 0 lets the system choose a free port. The probe closes on return, so the number is free at
// that moment but not held for the caller.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Gives the first IPv4 address that is not loopback, or a null address when the machine has none;
// callers then skip the part that needs it.
QHostAddress nonLoopbackAddress()
{
    const QList<QHostAddress> addresses = QNetworkInterface::allAddresses();
    for (const QHostAddress &address : addresses) {
        if (!address.isLoopback() && address.protocol() == QAbstractSocket::IPv4Protocol)
            return address;
    }
    return QHostAddress();
}

// A handler that never answers, to watch its life.
class SilentHandler : public RequestHandler
{
public:
    void handle(QHttpRequest *, QHttpResponse *response) override
    {
        // The factory sets answer before handle runs. If it is false the response stays open, and
        // with it the handler, until the client goes.
        if (answer) {
            response->setHeader(QStringLiteral("Content-Length"), QStringLiteral("2"));
            response->end("ok");
        }
        connect(this, &RequestHandler::shutdownSignal, this, [this](qlonglong msecs) { shutdowns.append(msecs); });
    }
    bool answer = false;
    QList<qlonglong> shutdowns;
};

class SilentFactory : public RequestHandlerFactory
{
public:
    RequestHandler *createHandler(QHttpRequest *request) override
    {
        // A null handler is a valid result: the server then answers 404 itself. Such a request is
        // left out of both lists below.
        if (request->path() == QLatin1String("/none"))
            return nullptr;
        auto *handler = new SilentHandler;
        handler->answer = request->path() == QLatin1String("/answer");
        // The pointer in the list turns null when the handler is deleted, which is how the tests
        // see the end of its life. The entry stays, so indexes do not move.
        handlers.append(handler);
        urls.append(request->url());
        return handler;
    }
    QList<QPointer<SilentHandler>> handlers;
    QList<QUrl> urls;
};

// A server of handlers that answer "/answer" alone, on an ephemeral loopback port.
struct SilentServer
{
    // Everything is set before start(). A constructor cannot report a failed test, so the result
    // goes to listening, which each test must check first.
    explicit SilentServer(const QHttpServerLimits &limits = QHttpServerLimits())
    {
        server.setRequestHandlerFactory(&factory);
        server.setLimits(limits);
        server.setPort(0);
        // Clears the override, which would otherwise replace port 0. It is needed only until
        // start() returns, and so lives in the constructor.
        ScopedEnv noOverride("VANTOREL_WEBQUERY_PORT", QByteArray());
        listening = server.start();
    }

    // Declared before the server, so it is destroyed after it: the server is given a pointer to
    // the factory.
    SilentFactory factory;
    PriceStreamServer server;
    bool listening = false;
};

// Counts the connections a server takes on, each made its child, and those its listeners
// accept from the system, each made a listener's child until taken.
class AcceptCounter : public QObject
{
public:
    // Finds the listeners through the server's children, so it can only be made once the server
    // listens.
    explicit AcceptCounter(QObject *server) : m_server(server)
    {
        server->installEventFilter(this);
        for (QTcpServer *listener : server->findChildren<QTcpServer *>())
            listener->installEventFilter(this);
    }
    int taken = 0;
    int accepted = 0;

protected:
    // Both counts come from ChildAdded events: on the server for a connection it takes, on a
    // listener for one accepted. Returning false lets the event go on to its object.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ChildAdded)
            ++(watched == m_server ? taken : accepted);
        return false;
    }

private:
    QObject *m_server;
};

} // namespace

class tst_PriceStreamServer : public QObject
{
    Q_OBJECT

private slots:
    void portOverride_data()
    {
        QTest::addColumn<QByteArray>("env");
        QTest::addColumn<bool>("overrides");
        QTest::newRow("unset") << QByteArray() << false;
        QTest::newRow("empty") << QByteArray("") << false;
        // The word free is replaced by a real port in the test, as none is known when the rows are
        // made.
        QTest::newRow("port") << QByteArray("free") << true;
        QTest::newRow("junk") << QByteArray("50a0") << false;
        QTest::newRow("zero") << QByteArray("0") << false;
        // Ports end at 65535, so this must fall back to the configured port rather than wrap to
        // 4464.
        QTest::newRow("out of range") << QByteArray("70000") << false;
        QTest::newRow("negative") << QByteArray("-80") << false;
    }

    void portOverride()
    {
        QFETCH(QByteArray, env);
        QFETCH(bool, overrides);
        const quint16 configured = freePort();
        const quint16 other = freePort();
        if (env == "free")
            env = QByteArray::number(other);
        ScopedEnv scoped("VANTOREL_WEBQUERY_PORT", env);

        PriceStreamServer server;
        server.setPort(configured);
        const quint16 expected = overrides ? other : configured;
        // ignoreMessage also demands the message: the test fails if it does not come. An unset or
        // empty variable gives no warning, so none is expected there.
        if (!env.isEmpty() && !overrides)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("VANTOREL_WEBQUERY_PORT=.* is not a port number")));
        QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("Running Streaming API on port %1").arg(expected)));
        QVERIFY(server.start());
        QCOMPARE(server.serverPort(), expected);
        // port() must give the port in use, not the one passed to setPort, when the variable
        // overrides it.
        QCOMPARE(server.port(), expected);
        QVERIFY(server.isListening());
        // Starting again changes nothing.
        QVERIFY(server.start());
        QCOMPARE(server.serverPort(), expected);
    }

    void portInUseFails()
    {
        // Held for the whole test, unlike a port from freePort, so the server cannot get it.
        QTcpServer occupant;
        QVERIFY(occupant.listen(QHostAddress::LocalHost, 0));
        ScopedEnv noOverride("VANTOREL_WEBQUERY_PORT", QByteArray());
        PriceStreamServer server;
        server.setPort(occupant.serverPort());
        QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("Running Streaming API on port %1").arg(occupant.serverPort())));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^-----> Failed")));
        QVERIFY(!server.start());
        QVERIFY(!server.isListening());
    }

    void loopbackOnlyByDefault()
    {
        ApiFixture f;
        QVERIFY(f.listening);
        const QList<QHostAddress> addresses = f.server.httpServer()->serverAddresses();
        QVERIFY(!addresses.isEmpty());
        for (const QHostAddress &address : addresses)
            QVERIFY2(address.isLoopback(), qPrintable(address.toString()));

        const QHostAddress outside = nonLoopbackAddress();
        if (outside.isNull())
            QSKIP("this machine has no address but loopback");
        HttpTestClient client(f.port(), outside);
        QVERIFY(!client.waitConnected());
        QVERIFY(client.isClosed());
    }

    void remoteAccessListensEverywhere()
    {
        const QHostAddress outside = nonLoopbackAddress();
        if (outside.isNull())
            QSKIP("this machine has no address but loopback");
        // Mediator, factory and server are made in this order so that they are destroyed in
        // reverse: the server first, the mediator last.
        FakeWebMediator mediator;
        WebQueryRequestHandlerFactory factory;
        factory.setPriceHistoryMediator(&mediator);
        ScopedEnv noOverride("VANTOREL_WEBQUERY_PORT", QByteArray());
        PriceStreamServer server;
        server.setRequestHandlerFactory(&factory);
        server.setPort(0);
        // Set before start(), since it decides which addresses are bound.
        server.setRemoteAccess(true);
        QVERIFY(server.start());
        HttpTestClient client(server.serverPort(), outside);
        QVERIFY(client.waitConnected());
        // The Host is the outside address, which a server without remote access would refuse with
        // 403.
        client.send("GET /v1/prices HTTP/1.1\r\nHost: " + outside.toString().toLatin1() + "\r\n\r\n");
        QCOMPARE(client.waitReply().status, 200);
    }

    // The status column holds for a server without remote access. It is 400 where the number of
    // Host headers breaks HTTP/1.1, 403 where a single Host or the Origin does not name this
    // machine, and 200 otherwise.
    void hostCheck_data()
    {
        QTest::addColumn<QByteArray>("headers");
        QTest::addColumn<int>("status");
        QTest::newRow("localhost with port") << QByteArray("Host: localhost:5000\r\n") << 200;
        QTest::newRow("upper case") << QByteArray("Host: LOCALHOST\r\n") << 200;
        QTest::newRow("ipv4 loopback") << QByteArray("Host: 127.0.0.1:5000\r\n") << 200;
        QTest::newRow("other loopback") << QByteArray("Host: 127.1.2.3\r\n") << 200;
        QTest::newRow("ipv6 loopback") << QByteArray("Host: [::1]:5000\r\n") << 200;
        QTest::newRow("localhost subdomain") << QByteArray("Host: api.localhost\r\n") << 200;
        // HTTP/1.1 names its host, once.
        QTest::newRow("no host") << QByteArray() << 400;
        // Escapes are decoded before the name is judged, so a NUL must be refused and not end the
        // name early, which would leave plain localhost.
        QTest::newRow("nul in name") << QByteArray("Host: localhost%00.evil.com\r\n") << 403;
        QTest::newRow("tab in name") << QByteArray("Host: localhost%09\r\n") << 403;
        QTest::newRow("delete in name") << QByteArray("Host: local%7Fhost\r\n") << 403;
        // Only localhost itself or a name ending in .localhost counts; without the dot this is
        // another name.
        QTest::newRow("localhost as a suffix") << QByteArray("Host: evillocalhost\r\n") << 403;
        QTest::newRow("localhost as a suffix, port") << QByteArray("Host: notlocalhost:5000\r\n") << 403;
        // The Origin may have another port than the Host; its machine is what counts.
        QTest::newRow("local origin") << QByteArray("Host: localhost\r\nOrigin: http://localhost:3000\r\n") << 200;
        QTest::newRow("rebound name") << QByteArray("Host: evil.example:5000\r\n") << 403;
        QTest::newRow("loopback lookalike") << QByteArray("Host: 127.0.0.1.evil.example\r\n") << 403;
        QTest::newRow("localhost lookalike") << QByteArray("Host: localhost.evil.example\r\n") << 403;
        QTest::newRow("lan address") << QByteArray("Host: 192.168.1.10:5000\r\n") << 403;
        QTest::newRow("foreign origin") << QByteArray("Host: localhost\r\nOrigin: http://evil.example\r\n") << 403;
        QTest::newRow("opaque origin") << QByteArray("Host: localhost\r\nOrigin: null\r\n") << 403;
        // Host is a host and an optional port, nothing more: what would hide another host
        // behind a loopback name or address is refused.
        QTest::newRow("fragment") << QByteArray("Host: evil.com#.localhost\r\n") << 403;
        QTest::newRow("user part") << QByteArray("Host: 127.0.0.1:80@evil.com\r\n") << 403;
        QTest::newRow("user part before") << QByteArray("Host: localhost@evil.com\r\n") << 403;
        QTest::newRow("path") << QByteArray("Host: localhost/evil.com\r\n") << 403;
        QTest::newRow("query") << QByteArray("Host: evil.com?.localhost\r\n") << 403;
        QTest::newRow("blank inside") << QByteArray("Host: evil.com .localhost\r\n") << 403;
        QTest::newRow("escaped fragment") << QByteArray("Host: evil.com%23.localhost\r\n") << 403;
        QTest::newRow("two hosts") << QByteArray("Host: localhost\r\nHost: evil.com\r\n") << 400;
        QTest::newRow("port not a number") << QByteArray("Host: localhost:80x\r\n") << 403;
        // Two-part addresses, which some resolvers expand to a loopback address, are not accepted;
        // the four parts must be there.
        QTest::newRow("short address") << QByteArray("Host: 127.1\r\n") << 403;
        QTest::newRow("zone") << QByteArray("Host: [::1%25lo]:5000\r\n") << 403;
        QTest::newRow("future literal") << QByteArray("Host: [v1.localhost]\r\n") << 403;
        QTest::newRow("origin with user part") << QByteArray("Host: localhost\r\nOrigin: http://localhost@evil.com\r\n") << 403;
        // %68 is the letter h, so this is localhost once decoded.
        QTest::newRow("escaped name") << QByteArray("Host: local%68ost:5000\r\n") << 200;
        QTest::newRow("v6 origin") << QByteArray("Host: [::1]:5000\r\nOrigin: http://[::1]:3000\r\n") << 200;
        QTest::newRow("trailing dot") << QByteArray("Host: localhost.:5000\r\n") << 200;
        // An empty Host names no machine; a port is one TCP can have.
        QTest::newRow("empty host") << QByteArray("Host:\r\n") << 403;
        QTest::newRow("blank host") << QByteArray("Host:   \r\n") << 403;
        QTest::newRow("port zero") << QByteArray("Host: localhost:0\r\n") << 403;
        QTest::newRow("port past the last") << QByteArray("Host: 127.0.0.1:65536\r\n") << 403;
        // 4294967376 is 2^32 + 80: cut to 32 bits it would look like port 80.
        QTest::newRow("port that wraps to a small one") << QByteArray("Host: localhost:4294967376\r\n") << 403;
        QTest::newRow("v6 port past the last") << QByteArray("Host: [::1]:70000\r\n") << 403;
        QTest::newRow("last port") << QByteArray("Host: localhost:65535\r\n") << 200;
        // Leading zeros are allowed and 0001 reads as port 1, the lowest accepted.
        QTest::newRow("first port, leading zeros") << QByteArray("Host: localhost:0001\r\n") << 200;
    }

    void hostCheck()
    {
        QFETCH(QByteArray, headers);
        QFETCH(int, status);
        ApiFixture f;
        HttpTestClient client(f.port());
        QVERIFY(client.waitConnected());
        // Written by hand, since the rows need no Host at all, two of them, or an odd one.
        client.send("GET /v1/prices HTTP/1.1\r\n" + headers + "\r\n");
        const HttpReply reply = client.waitReply();
        QCOMPARE(reply.status, status);
        if (status == 403) {
            QCOMPARE(reply.body, QByteArray("{\n    \"code\" : 403,\n    \"message\" : \"Forbidden: the API answers requests to this machine only\"\n}"));
            // The refusal must come before the endpoint runs, so the mediator was not asked.
            QVERIFY(f.mediator.quoteQueries.isEmpty());
        }

        // With remote access on, any host is answered; a request without one, or with two,
        // is still refused.
        ApiFixture open;
        // The server already listens at this point, so the check has to read the setting for each
        // request rather than at start.
        open.server.setRemoteAccess(true);
        HttpTestClient other(open.port());
        QVERIFY(other.waitConnected());
        other.send("GET /v1/prices HTTP/1.1\r\n" + headers + "\r\n");
        QCOMPARE(other.waitReply().status, status == 400 ? 400 : 200);
    }

    // A target in absolute form names the host itself: it decides, whatever the Host header.
    void absoluteTargetDecides_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("host");
        QTest::addColumn<int>("status");
        // The Host is local in this row, but the target names another machine and wins.
        QTest::newRow("foreign") << QByteArray("http://evil.com/v1/instruments") << QByteArray("localhost") << 403;
        QTest::newRow("foreign with port") << QByteArray("http://evil.com:5000/v1/instruments") << QByteArray("localhost") << 403;
        // A path that starts with "//" names no host: the Host decides, and the path is no
        // endpoint's.
        QTest::newRow("network path") << QByteArray("//evil.com/v1/instruments") << QByteArray("localhost") << 404;
        QTest::newRow("user part") << QByteArray("http://localhost@evil.com/v1/instruments") << QByteArray("localhost") << 403;
        // Not a target HTTP allows: the server refuses it.
        QTest::newRow("no authority") << QByteArray("http:/v1/instruments") << QByteArray("localhost") << 400;
        QTest::newRow("localhost") << QByteArray("http://localhost:5000/v1/instruments") << QByteArray("localhost") << 200;
        QTest::newRow("loopback, upper-case scheme") << QByteArray("HTTP://127.0.0.1/v1/instruments") << QByteArray("127.0.0.1")
                                                     << 200;
        QTest::newRow("local target, foreign host") << QByteArray("http://[::1]/v1/instruments") << QByteArray("evil.com")
                                                    << 200;
        QTest::newRow("path") << QByteArray("/v1/instruments") << QByteArray("evil.com") << 403;
    }

    void absoluteTargetDecides()
    {
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, host);
        QFETCH(int, status);
        ApiFixture f;
        f.mediator.infos = {{QStringLiteral("EUR/USD"), QStringLiteral("EUR/USD"), 0.0001, 0.00001}};
        HttpTestClient client(f.port());
        QVERIFY(client.waitConnected());
        client.send("GET " + target + " HTTP/1.1\r\nHost: " + host + "\r\n\r\n");
        const HttpReply reply = client.waitReply();
        QCOMPARE(reply.status, status);
        // A served request asks for the instruments once. A refused one, or the 404, must not ask
        // at all.
        QCOMPARE(f.mediator.infoQueries.size(), status == 200 ? 1 : 0);
    }

    // A page on a rebound name that asks for "http://name:port//localhost/v1/prices" sends
    // the target "//localhost/v1/prices" with its own name as Host: the Host decides, on both
    // loopback listeners, and no endpoint answers such a path.
    void doubleSlashTargetNamesNoHost_data()
    {
        QTest::addColumn<QByteArray>("target"); // PORT stands for the server's port
        const QByteArray prices = "/v1/prices?instruments=EUR%2FUSD";
        QTest::newRow("localhost") << "//localhost" + prices;
        QTest::newRow("localhost with port") << "//localhost:PORT" + prices;
        QTest::newRow("v4 loopback") << "//127.0.0.1" + prices;
        QTest::newRow("v6 loopback") << "//[::1]" + prices;
        // mid(1) drops the slash that prices begins with, so the target starts with exactly three.
        QTest::newRow("three slashes") << "///" + prices.mid(1);
        QTest::newRow("instruments") << QByteArray("//localhost/v1/instruments");
        QTest::newRow("ticks") << QByteArray("//localhost/v1/ticks?instrument=EUR%2FUSD");
        QTest::newRow("candles") << QByteArray("//127.0.0.1:PORT/v1/candles?instrument=EUR%2FUSD");
        QTest::newRow("stream") << QByteArray("//localhost/v1/stream/prices?instruments=EUR%2FUSD");
    }

    // Sends each target twice to each listener, first with a foreign Host and then with a local
    // one. The 403 and the 404 together show the order: the Host is judged first, the path only
    // after it.
    void doubleSlashTargetNamesNoHost()
    {
        QFETCH(QByteArray, target);
        ApiFixture f;
        f.mediator.infos = {{QStringLiteral("EUR/USD"), QStringLiteral("EUR/USD"), 0.0001, 0.00001}};
        f.mediator.quoteList = {{QStringLiteral("EUR/USD"), Q_INT64_C(1551675967089), 1.1, 1.2, 0, 0, 0}};
        const QByteArray port = QByteArray::number(f.port());
        // The port is known only now that the server runs; targets without PORT are left as they
        // are.
        target.replace("PORT", port);
        QList<QHostAddress> listeners = f.server.httpServer()->serverAddresses();
        QVERIFY(!listeners.isEmpty());
        for (const QHostAddress &address : qAsConst(listeners)) {
            const QByteArray where = address.toString().toLatin1();
            // The rebound name as Host: refused.
            HttpTestClient rebound(f.port(), address);
            QVERIFY2(rebound.waitConnected(), where.constData());
            rebound.send("GET " + target + " HTTP/1.1\r\nHost: rebind.attacker.example:" + port + "\r\n\r\n");
            HttpReply reply = rebound.waitReply();
            QVERIFY2(reply.status == 403, where + ": " + reply.head);
            QVERIFY(reply.body.contains("\"code\" : 403"));
            // A local Host: a path of no endpoint.
            HttpTestClient local(f.port(), address);
            QVERIFY2(local.waitConnected(), where.constData());
            local.send("GET " + target + " HTTP/1.1\r\nHost: localhost:" + port + "\r\n\r\n");
            reply = local.waitReply();
            QVERIFY2(reply.status == 404, where + ": " + reply.head);
            // The local Host passes the check, so this body comes from the search for an endpoint,
            // with its own code 38 besides the HTTP status.
            QCOMPARE(reply.body, QByteArray("{\n    \"code\" : 38,\n    \"message\" : \"No matching handler for the request is found\"\n}"));
        }
        // No market data was read or asked for.
        QVERIFY(f.mediator.quoteQueries.isEmpty());
        QVERIFY(f.mediator.infoQueries.isEmpty());
        // History, which the ticks and candles rows name, would show up here.
        QVERIFY(f.mediator.requests.isEmpty());
        QCOMPARE(f.factory.openStreams(), 0);
        // The same request without the leading name is refused as well: the Host decides.
        HttpTestClient plain(f.port());
        QVERIFY(plain.waitConnected());
        plain.send("GET /v1/prices?instruments=EUR%2FUSD HTTP/1.1\r\nHost: rebind.attacker.example:" + port + "\r\n\r\n");
        QCOMPARE(plain.waitReply().status, 403);
    }

    // HTTP/1.0 may leave the Host out: such a request, a stream's too, is served. An empty
    // Host is still refused.
    void http10WithoutHost_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("expected"); // in the body, when served
        QTest::newRow("stream") << QByteArray("GET /v1/stream/prices?instruments=EUR%2FUSD HTTP/1.0\r\n\r\n") << 200
                                << QByteArray("{\"tick\":{\"instrument\":\"EUR/USD\"");
        QTest::newRow("stream, unix times") << QByteArray("GET /v1/stream/prices HTTP/1.0\r\nX-Accept-Datetime-Format: unix\r\n\r\n")
                                            << 200 << QByteArray("\"time\":\"1551675967089\"");
        QTest::newRow("prices") << QByteArray("GET /v1/prices HTTP/1.0\r\n\r\n") << 200
                                << QByteArray("{\"prices\":[{\"instrument\":\"EUR/USD\"");
        QTest::newRow("stream, empty host") << QByteArray("GET /v1/stream/prices HTTP/1.0\r\nHost:\r\n\r\n") << 403
                                            << QByteArray();
    }

    void http10WithoutHost()
    {
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        QFETCH(QByteArray, expected);
        ApiFixture f;
        f.mediator.quoteList = {{QStringLiteral("EUR/USD"), Q_INT64_C(1551675967089), 1.1, 1.2, 0, 0, 0}};
        HttpTestClient client(f.port());
        QVERIFY(client.waitConnected());
        client.send(request);
        // A stream's reply does not complete while it is open, so the test waits for the head
        // only, or for the server to close.
        QTRY_VERIFY(client.peekReply().headComplete || client.isClosed());
        QCOMPARE(client.peekReply().status, status);
        // The text is sought in the raw bytes received, so the check does not depend on how the
        // body is framed.
        if (status == 200)
            QVERIFY2(client.waitBuffer(expected), client.buffer().constData());
        else
            QCOMPARE(f.factory.openStreams(), 0);
        // An open stream would not end by itself; shutdown closes it so that waitClosed can
        // succeed in each row.
        f.server.shutdown();
        QVERIFY(client.waitClosed());
    }

    // The path, the query and the fragment of a target are taken apart at the first "?" and
    // the first "#" after the path: none runs into another.
    void targetPartsApart_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("a"); // the query item a; null: no query
        QTest::addColumn<QString>("fragment"); // null: none
        // A null string means that the part is absent, which the test keeps apart from one that is
        // present but empty.
        const QString none;
        QTest::newRow("path, query and fragment") << QByteArray("/p?a=1#f") << "/p" << "1" << "f";
        QTest::newRow("longer parts") << QByteArray("/v1/x?b=2&a=12#frag") << "/v1/x" << "12" << "frag";
        QTest::newRow("path and query") << QByteArray("/p?a=1") << "/p" << "1" << none;
        QTest::newRow("path and fragment") << QByteArray("/p#f") << "/p" << none << "f";
        // After the # a ? is plain text, so hasQuery must be false.
        QTest::newRow("a ? in the fragment") << QByteArray("/p#f?a=1") << "/p" << none << "f?a=1";
        // The escaped # does not start the fragment: it belongs to the value, which decodes to
        // 1#2.
        QTest::newRow("an escaped # in the query") << QByteArray("/p?a=1%232#f") << "/p" << "1#2" << "f";
        // QUrl could read h as a host after two slashes; here it must remain part of the path.
        QTest::newRow("two slashes") << QByteArray("//h/p?a=1#f") << "//h/p" << "1" << "f";
    }

    void targetPartsApart()
    {
        QFETCH(QByteArray, target);
        QFETCH(QString, path);
        QFETCH(QString, a);
        QFETCH(QString, fragment);
        SilentServer silent;
        QVERIFY(silent.listening);
        HttpTestClient client(silent.server.serverPort());
        QVERIFY(client.waitConnected());
        client.get(target);
        // The handler does not answer, so there is no reply to wait for; the recorded URL shows
        // that the request has arrived.
        QTRY_COMPARE(silent.factory.urls.size(), 1);
        const QUrl url = silent.factory.urls.first();
        QCOMPARE(url.path(), path);
        QCOMPARE(url.hasQuery(), !a.isNull());
        if (!a.isNull()) {
            QCOMPARE(QUrlQuery(url).queryItemValue(QStringLiteral("a"), QUrl::FullyDecoded), a);
            // One item more than there are & signs: /v1/x?b=2&a=12#frag has one, so two items. An
            // item from the fragment would raise the count.
            QCOMPARE(QUrlQuery(url).queryItems(QUrl::FullyDecoded).size(), target.count('&') + 1);
        }
        QCOMPARE(url.hasFragment(), !fragment.isNull());
        QCOMPARE(url.fragment(QUrl::FullyDecoded), fragment.isNull() ? QString() : fragment);
        QVERIFY(url.host().isEmpty());
    }

    void acceptsAFewPerPass_data()
    {
        QTest::addColumn<int>("maxConnections");
        QTest::newRow("under the connection limit") << 1000;
        // All 40 connections must still be taken on when only 4 may be open, so both rows expect
        // the same counts.
        QTest::newRow("far above the connection limit") << 4;
    }

    // A burst of connections is taken on a few per pass of the event loop, so that what else
    // waits (requests of open connections, timers) runs in between. Passes are made one by
    // one here: no time is measured.
    void acceptsAFewPerPass()
    {
        QFETCH(int, maxConnections);
        const int burst = 40;
        QHttpServerLimits limits;
        limits.maxConnections = maxConnections;
        SilentServer silent(limits);
        QVERIFY(silent.listening);
        PriceStreamServer &server = silent.server;
        AcceptCounter counter(server.httpServer());
        // Connected by the kernel while the server's loop stands still.
        std::vector<std::unique_ptr<QTcpSocket>> clients;
        for (int i = 0; i < burst; ++i) {
            clients.push_back(std::make_unique<QTcpSocket>());
            clients.back()->connectToHost(QHostAddress::LocalHost, server.serverPort());
            QVERIFY(clients.back()->waitForConnected(5000));
        }
        // Nothing has been accepted yet: waitForConnected does not run the server's notifiers, so
        // the whole burst is waiting when the passes begin.
        QCOMPARE(counter.accepted, 0);
        bool zeroTimerRan = false;
        int takenBeforeTimer = -1;
        // A zero timer is due at once. The -1 stays if it does not run, and the checks further
        // down ask that it ran before all 40 were taken.
        QTimer::singleShot(0, &server, [&] {
            zeroTimerRan = true;
            takenBeforeTimer = counter.taken;
        });
        // Taken on and accepted from the system in each pass.
        QList<QPair<int, int>> passes;
        QString shown;
        // The limit of 1000 ends the test with failed counts instead of a hang if the server stops
        // taking connections.
        for (int pass = 0; pass < 1000 && counter.taken < burst; ++pass) {
            const int taken = counter.taken;
            const int accepted = counter.accepted;
            QCoreApplication::processEvents();
            passes.append({counter.taken - taken, counter.accepted - accepted});
            // Text such as "4/8 " for each pass, shown when a check fails.
            shown += QStringLiteral("%1/%2 ").arg(passes.last().first).arg(passes.last().second);
        }
        QCOMPARE(counter.taken, burst);
        QCOMPARE(counter.accepted, burst);
        QVERIFY(zeroTimerRan);
        QVERIFY2(takenBeforeTimer < burst, qPrintable(QString::number(takenBeforeTimer)));
        int passesTaking = 0;
        for (const auto &pass : qAsConst(passes)) {
            QVERIFY2(pass.first <= 4, qPrintable(shown));
            // The listener stops once a few wait to be taken.
            QVERIFY2(pass.second <= 8, qPrintable(shown));
            passesTaking += pass.first > 0;
        }
        // With at most 4 per pass, 40 connections need at least 10 passes.
        QVERIFY2(passesTaking >= burst / 4, qPrintable(shown));
    }

    void handlerLivesUntilItsResponseEnds()
    {
        SilentServer silent;
        QVERIFY(silent.listening);
        SilentFactory &factory = silent.factory;
        PriceStreamServer &server = silent.server;

        // Answered: deleted after done.
        {
            HttpTestClient client(server.serverPort());
            QVERIFY(client.waitConnected());
            client.get("/answer");
            QCOMPARE(client.waitReply().body, QByteArray("ok"));
            QCOMPARE(factory.handlers.size(), 1);
            // Waited for, because the handler may be deleted after the client already has its
            // reply.
            QTRY_VERIFY(factory.handlers.first().isNull());
        }
        // Never answered, client leaves: deleted with the response.
        {
            HttpTestClient client(server.serverPort());
            QVERIFY(client.waitConnected());
            client.get("/hang");
            // No reply will come, so the second handler's creation is the sign that the request
            // has arrived.
            QTRY_COMPARE(factory.handlers.size(), 2);
            server.shutdown();
            // Checked without waiting: shutdown must have reached the handler by the time it
            // returns. The handler is still alive here, since its response has not ended.
            QCOMPARE(factory.handlers.at(1)->shutdowns.size(), 1);
            client.socket().abort();
        }
        QTRY_VERIFY(factory.handlers.at(1).isNull());
        // No handler: a bare 404.
        HttpTestClient client(server.serverPort());
        QVERIFY(client.waitConnected());
        client.get("/none");
        const HttpReply reply = client.waitReply();
        QCOMPARE(reply.status, 404);
        QVERIFY(reply.body.isEmpty());
    }

    void serverGoesWithHandlersAndStreams()
    {
        // On the heap, so the test can delete the server while both clients are still there to see
        // what reaches them.
        auto *f = new ApiFixture;
        HttpTestClient stream(f->port());
        QVERIFY(stream.waitConnected());
        stream.get("/v1/stream/prices?instruments=EUR/USD");
        HttpTestClient history(f->port());
        QVERIFY(history.waitConnected());
        history.get("/v1/candles?instrument=EUR/USD");
        // Both requests must be under way before shutdown; otherwise there would be no stream to
        // end and no history to cancel.
        QTRY_COMPARE(f->factory.openStreams(), 1);
        QTRY_COMPARE(f->mediator.requests.size(), 1);
        f->server.shutdown();
        // A copy outside the fixture, since the mediator's own list is gone after the delete.
        QStringList cancelled;
        // The factory goes after the server and before the mediator.
        QObject::connect(&f->factory, &QObject::destroyed, [&] { cancelled = f->mediator.cancelled; });
        delete f;
        // The pending history was cancelled while the mediator still existed.
        QCOMPARE(cancelled, QStringList{"R1"});
        // The stream's last chunks were flushed before the close.
        QVERIFY(stream.waitClosed());
        // The last bytes are the zero-length chunk, so the stream was ended in order and not just
        // cut.
        QVERIFY(stream.buffer().endsWith("\r\n0\r\n\r\n"));
        QVERIFY(history.waitClosed());
    }

    void loopbackHostNames_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("loopback");
        QTest::newRow("localhost") << "localhost" << true;
        QTest::newRow("localhost dot") << "localhost." << true;
        QTest::newRow("port") << "localhost:8080" << true;
        QTest::newRow("v4") << "127.0.0.1" << true;
        QTest::newRow("v6") << "[::1]" << true;
        QTest::newRow("v6 port") << "[::1]:80" << true;
        // An IPv6 address stands in brackets in a Host; bare, its colons read as a port.
        QTest::newRow("v6 bare") << "::1" << false;
        // An IPv4 loopback address written as an IPv6 one counts like the plain form.
        QTest::newRow("mapped v4") << "[::ffff:127.0.0.1]" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("zero") << "0.0.0.0" << false;
        QTest::newRow("name") << "example.com" << false;
        QTest::newRow("unclosed bracket") << "[::1" << false;
        QTest::newRow("fragment") << "evil.com#.localhost" << false;
        QTest::newRow("user part") << "127.0.0.1:80@evil.com" << false;
        // A colon with no digits after it counts as no port given.
        QTest::newRow("empty port") << "localhost:" << true;
        QTest::newRow("v6 with text after") << "[::1]x" << false;
        QTest::newRow("v4 lookalike name") << "127.0.0.1.evil.example" << false;
        // An address part with a leading zero is refused, as some readers take it as octal.
        QTest::newRow("leading zero") << "127.0.0.01" << false;
        QTest::newRow("empty label") << "a..localhost" << false;
        QTest::newRow("other v6") << "[2001:db8::1]" << false;
        QTest::newRow("localhost as a suffix") << "evillocalhost" << false;
        QTest::newRow("localhost as a suffix, port") << "notlocalhost:5000" << false;
        QTest::newRow("escaped nul") << "localhost%00.evil.com" << false;
        QTest::newRow("escaped nul at the end") << "localhost%00" << false;
        // The length is given because the text holds a NUL: 9 + 1 + 9 = 19 characters. Without it
        // the string would end at the NUL and read localhost.
        QTest::newRow("raw nul") << QString::fromLatin1("localhost\0.evil.com", 19) << false;
        QTest::newRow("port zero") << "localhost:0" << false;
        QTest::newRow("first port") << "localhost:1" << true;
        QTest::newRow("last port") << "[::1]:65535" << true;
        QTest::newRow("port past the last") << "127.0.0.1:65536" << false;
        // This is 2^64 + 1, which would wrap to the valid port 1 in 64 bits.
        QTest::newRow("port of many digits") << "localhost:18446744073709551617" << false;
    }

    void loopbackHostNames()
    {
        QFETCH(QString, host);
        QFETCH(bool, loopback);
        QCOMPARE(PriceStreamServer::isLoopbackHost(host), loopback);
    }
};

VANTOREL_TEST_CLASS(tst_PriceStreamServer)
#include "tst_PriceStreamServer.moc"

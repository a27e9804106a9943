/*
 * Sends requests to a server set up by ApiFixture and checks which handler class each path gets,
 * and what is answered when the factory or the mediator is missing or the date format header is
 * not accepted. A row's path or query goes through the factory's handler towards the fake
 * mediator, whose recorded queries are compared as well as the reply. Every test builds its own
 * fixture, so taking away the factory or the mediator does not carry over to the next row.
 */
#include "common/TestMain.h"

#include "ApiFixture.h"

#include "platform/qhttpserver/QHttpRequest.h"
#include "platform/qhttpserver/QHttpServer.h"
#include "webapi/CandlesRequestHandler.h"
#include "webapi/InstrumentsRequestHandler.h"
#include "webapi/NoHandlerRequestHandler.h"
#include "webapi/PricesRequestHandler.h"
#include "webapi/PricesStreamRequestHandler.h"
#include "webapi/TicksRequestHandler.h"

#include <memory>

using namespace hvapi::web;

namespace {
// Both bodies are compared byte for byte, so the four-space indentation, the line breaks and the
// order of the keys are part of what is checked.
const QByteArray noHandlerBody =
    "{\n    \"code\" : 38,\n    \"message\" : \"No matching handler for the request is found\"\n}";
const QByteArray internalErrorBody = "{\n    \"code\" : 5,\n    \"message\" : \"Internal Server Error\"\n}";
} // namespace

class tst_WebQueryRouting : public QObject
{
    Q_OBJECT

private slots:
    void routes_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("handlerClass");
        QTest::newRow("instruments") << QByteArray("/v1/instruments") << QByteArray("hvapi::web::InstrumentsRequestHandler");
        // The query string takes no part in the choice of handler: with "?x=1" the path still
        // counts as "/v1/prices".
        QTest::newRow("prices") << QByteArray("/v1/prices?x=1") << QByteArray("hvapi::web::PricesRequestHandler");
        QTest::newRow("candles") << QByteArray("/v1/candles") << QByteArray("hvapi::web::CandlesRequestHandler");
        QTest::newRow("ticks") << QByteArray("/v1/ticks") << QByteArray("hvapi::web::TicksRequestHandler");
        QTest::newRow("stream") << QByteArray("/v1/stream/prices") << QByteArray("hvapi::web::PricesStreamRequestHandler");
        // Only the exact path matches. A trailing slash, an upper-case "V" and the mere beginning
        // of a longer route each end at NoHandlerRequestHandler.
        QTest::newRow("trailing slash") << QByteArray("/v1/candles/") << QByteArray("hvapi::web::NoHandlerRequestHandler");
        QTest::newRow("other case") << QByteArray("/V1/candles") << QByteArray("hvapi::web::NoHandlerRequestHandler");
        QTest::newRow("prefix") << QByteArray("/v1/stream") << QByteArray("hvapi::web::NoHandlerRequestHandler");
        QTest::newRow("root") << QByteArray("/") << QByteArray("hvapi::web::NoHandlerRequestHandler");
    }

    void routes()
    {
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, handlerClass);
        ApiFixture f;
        QVERIFY(f.listening);
        QByteArray created;
        // A second handler is made for the same request, only to read its class name; the
        // unique_ptr deletes it when the lambda ends. The connection has to be in place before
        // get() sends the request. If the signal never came, `created` would stay empty and the
        // comparison below would fail.
        QObject::connect(f.server.httpServer(), &QHttpServer::newRequest, &f.server,
                         [&](QHttpRequest *request, QHttpResponse *) {
                             std::unique_ptr<RequestHandler> probe(f.factory.createHandler(request));
                             // metaObject() is virtual and className() includes the namespace,
                             // which is why the rows spell the names in full. A handler class
                             // without Q_OBJECT would report the name of its base class here.
                             created = probe->metaObject()->className();
                         });
        const HttpReply reply = f.get(path);
        QCOMPARE(created, handlerClass);
        // For rows with a real handler the class is the whole check; their reply is not looked at
        // here.
        if (handlerClass == "hvapi::web::NoHandlerRequestHandler") {
            QCOMPARE(reply.status, 404);
            QCOMPARE(reply.body, noHandlerBody);
            QCOMPARE(reply.header("content-type"), QByteArray("application/json"));
            QCOMPARE(reply.header("content-length"), QByteArray::number(noHandlerBody.size()));
        }
    }

    void methodIsNotLookedAt()
    {
        ApiFixture f;
        f.mediator.quoteList = {{QStringLiteral("EUR/USD"), 1000, 1.1, 1.2, 0, 0, 0}};
        HttpTestClient client(f.port());
        QVERIFY(client.waitConnected());
        // The three bytes "abc" match Content-Length. The GET follows on the same connection, so
        // the server has to take them as the body of the POST; left over, they would run into the
        // next request line.
        client.send("POST /v1/prices HTTP/1.1\r\nHost: localhost\r\nContent-Length: 3\r\n\r\nabc");
        const HttpReply post = client.waitReply();
        client.get("/v1/prices");
        const HttpReply get = client.waitReply();
        QCOMPARE(post.status, 200);
        QCOMPARE(post.body, get.body);
    }

    void withoutFactoryPlain404()
    {
        ApiFixture f;
        // Without a factory no handler can write the JSON error, so the 404 comes with neither
        // body nor content type, unlike the 404 checked in routes().
        f.server.setRequestHandlerFactory(nullptr);
        const HttpReply reply = f.get("/v1/prices");
        QCOMPARE(reply.status, 404);
        QVERIFY(reply.body.isEmpty());
        QVERIFY(!reply.headers.contains("content-type"));
    }

    void withoutMediatorInternalError_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("headers");
        QTest::newRow("instruments") << QByteArray("/v1/instruments") << QByteArray();
        QTest::newRow("prices") << QByteArray("/v1/prices") << QByteArray();
        // The missing mediator is reported before any argument error.
        QTest::newRow("candles with bad arguments") << QByteArray("/v1/candles?interval=7&field=x")
                                                    << QByteArray("X-Accept-Datetime-Format: epoch\r\n");
        QTest::newRow("ticks") << QByteArray("/v1/ticks") << QByteArray("X-Accept-Datetime-Format: epoch\r\n");
        QTest::newRow("stream") << QByteArray("/v1/stream/prices?includeSnapshot=1") << QByteArray();
    }

    void withoutMediatorInternalError()
    {
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, headers);
        ApiFixture f;
        f.factory.setPriceHistoryMediator(nullptr);
        const HttpReply reply = f.get(target, headers);
        QCOMPARE(reply.status, 500);
        QCOMPARE(reply.body, internalErrorBody);
    }

    void mediatorGoneInternalError()
    {
        ApiFixture f;
        // The mediator is deleted without telling the factory. The factory's pointer has to become
        // null by itself, so that the request ends in the same 500 as when no mediator was set,
        // and not in a call on a deleted object.
        auto *gone = new FakeWebMediator;
        f.factory.setPriceHistoryMediator(gone);
        delete gone;
        QCOMPARE(f.factory.priceHistoryMediator(), nullptr);
        QCOMPARE(f.get("/v1/prices").status, 500);
    }

    void invalidDateTimeFormat_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<int>("status");
        // The same header value that gives 400 on the other routes leaves this one at 200.
        QTest::newRow("instruments ignores it") << QByteArray("/v1/instruments") << 200;
        QTest::newRow("prices") << QByteArray("/v1/prices") << 400;
        QTest::newRow("candles") << QByteArray("/v1/candles?instrument=EUR/USD") << 400;
        QTest::newRow("ticks") << QByteArray("/v1/ticks?instrument=EUR/USD") << 400;
        QTest::newRow("stream") << QByteArray("/v1/stream/prices") << 400;
    }

    void invalidDateTimeFormat()
    {
        QFETCH(QByteArray, target);
        QFETCH(int, status);
        ApiFixture f;
        const HttpReply reply = f.get(target, "X-Accept-Datetime-Format: epoch\r\n");
        QCOMPARE(reply.status, status);
        // Other errors could carry status 400 too; the body shows that the header was the reason.
        if (status == 400)
            QCOMPARE(reply.body, QByteArray("{\n    \"code\" : 62,\n    \"message\" : \"Invalid DateTime Format: choose ISODate or Unix\"\n}"));
        // Holds for the 200 row as well: none of these targets may leave an entry in the
        // mediator's `requests`.
        QVERIFY(f.mediator.requests.isEmpty());
    }

    void queryConventions_data()
    {
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<QStringList>("expected");
        // A missing parameter gives an empty list, but "instruments=" gives a list of one empty
        // string. QString compares null and empty as equal, so the next row accepts either.
        QTest::newRow("absent") << QByteArray("") << QStringList();
        QTest::newRow("empty value") << QByteArray("instruments=") << QStringList{QString()};
        // "%2C" separates like a plain comma, so this value becomes two names, and "%2F" becomes
        // the slash within each. The next row has the hex digit in lower case.
        QTest::newRow("encoded both") << QByteArray("instruments=EUR%2FUSD%2CGBP%2FUSD")
                                      << QStringList{"EUR/USD", "GBP/USD"};
        QTest::newRow("mixed") << QByteArray("instruments=EUR/USD%2cGBP/USD") << QStringList{"EUR/USD", "GBP/USD"};
        QTest::newRow("plain comma") << QByteArray("instruments=EUR%2FUSD,GBP%2FUSD") << QStringList{"EUR/USD", "GBP/USD"};
        // Three commas make four parts; the empty one in the middle and the one after the last
        // comma both stay.
        QTest::newRow("empty parts kept") << QByteArray("instruments=A,,B,") << QStringList{"A", "", "B", ""};
        QTest::newRow("case kept") << QByteArray("instruments=eur/usd") << QStringList{"eur/usd"};
    }

    void queryConventions()
    {
        QFETCH(QByteArray, query);
        QFETCH(QStringList, expected);
        ApiFixture f;
        // In the "absent" row the target ends in a bare "?", which has to work like no query at
        // all.
        QCOMPARE(f.get("/v1/prices?" + query).status, 200);
        // Checked before first(), which must not be called on an empty list; a failing QCOMPARE
        // leaves the function.
        QCOMPARE(f.mediator.quoteQueries.size(), 1);
        QCOMPARE(f.mediator.quoteQueries.first(), expected);
    }
};

VANTOREL_TEST_CLASS(tst_WebQueryRouting)
#include "tst_WebQueryRouting.moc"

// "/v1/ticks" over the broker's feed as the application wires it: the HTTP server and its
// handlers, the data-feed mediator, the broker's handler, the session facade's historical
// offer, the SDK stand-in and the simulated broker. Answers of 97 ticks make a few hours of
// ticks dozens of pages; the answer must be the broker's own ticks, each once.

#include "common/TestMain.h"
#include "ApiFixture.h"

#include "log/Log.h"
#include "marketdata/CandlePeriods.h"
#include "marketdata/PriceHistoryMediator.h"
#include "platform/brokerconnect/BrokerConnect.h"
#include "platform/qhttpserver/QHttpServer.h"
#include "platform/simbroker/SimBroker.h"
#include "session/PriceHistoryHandler.h"
#include "session/QBrokerConnect.h"
#include "session/StoredPassword.h"
#include "webapi/PriceStreamServer.h"
#include "webapi/WebQueryRequestHandlerFactory.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <memory>

namespace {

// With queryDepth 97 and one tick a second, the three hours asked for below hold 10801 ticks, so
// at least 112 broker answers have to be joined. The login entry must match the user, password and
// connection that init() gives the facade.
const QByteArray kBrokerJson = R"({
  "settings": {"seed": 77, "tickIntervalMs": 1000, "alwaysOpen": false, "defaultQueryDepth": 40,
               "queryDepth": {"t1": 97}},
  "instruments": [
    {"offerId": "1", "name": "EUR/USD", "digits": 5, "pointSize": 0.0001, "pipCost": 0.1, "lotSize": 1000,
     "contractCurrency": "EUR", "instrumentType": 1, "basePrice": 1.08, "volatility": 0.1, "spread": 0.8}
  ],
  "accounts": [{"id": "A1", "name": "A1", "balance": 10000, "leverage": 50, "baseUnitSize": 1000}],
  "logins": [{"userId": "tester", "password": "test-pass", "connection": "Demo"}]
})";

struct BrokerApi
{
    // Static, so it outlives each broker that was handed its address.
    static inline simbroker::RealClock clock;
    std::shared_ptr<simbroker::SimBroker> broker;
    std::unique_ptr<QBrokerConnect> facade;
    haverlund::brokerconnect::PriceHistoryHandler handler;
    hvdata::marketdata::PriceHistoryMediator mediator;
    hvapi::web::WebQueryRequestHandlerFactory factory;
    hvapi::web::PriceStreamServer server;

    // Builds the chain from the broker outwards, as each part needs the one before it. On failure
    // it returns false with *error set and leaves a partly built object, which the destructor can
    // still take down.
    bool init(QString *error)
    {
        simbroker::SimConfig config;
        if (!simbroker::SimConfig::parse(kBrokerJson, QStringLiteral("broker"), &config, error))
            return false;
        broker = std::make_shared<simbroker::SimBroker>(config, &clock);
        // The broker is set in the transport just while the facade is constructed, so the facade
        // has to pick it up there. The second call clears the static setting again.
        CBCTransport::setBroker(broker);
        facade.reset(new QBrokerConnect(std::make_shared<yarlow::Log>()));
        CBCTransport::setBroker(nullptr);
        handler.setHistoricalOffer(facade->historicalOffer());
        // The queries below name no feed, so the default feed must carry the same name the handler
        // is registered under.
        mediator.registerHandler(&handler, QStringLiteral("Haverlund"));
        mediator.setDefaultDataFeed(QStringLiteral("Haverlund"));
        facade->setUsername(QStringLiteral("tester"));
        facade->setPassword(QString::fromLatin1(haverlund::brokerconnect::encryptStoredPassword("test-pass")));
        facade->setConnection(QStringLiteral("Demo"));
        facade->setHost(QStringLiteral("sim://local"));
        // The spy must exist before login(), or a signal emitted during that call would be missed.
        // For the same reason isEmpty() is checked first: wait() looks for a further signal and
        // would run its 10 seconds out.
        QSignalSpy loaded(facade.get(), &QBrokerConnect::tablesLoaded);
        facade->login();
        if (loaded.isEmpty() && !loaded.wait(10000)) {
            *error = QStringLiteral("no login");
            return false;
        }
        factory.setPriceHistoryMediator(&mediator);
        server.setRequestHandlerFactory(&factory);
        server.setPort(0);
        // Lives until init() returns and so covers start(); declared after that call it would come
        // too late.
        ScopedEnv noOverride("VANTOREL_WEBQUERY_PORT", QByteArray());
        if (!server.start()) {
            *error = QStringLiteral("no server");
            return false;
        }
        return true;
    }

    // The facade goes before its broker is stopped. The broker is null if the configuration didn't
    // parse.
    ~BrokerApi()
    {
        facade.reset();
        if (broker)
            broker->stop();
    }
};

} // namespace

class tst_TicksThroughTheBroker : public QObject
{
    Q_OBJECT

private slots:
    // Both rows expect the full range: with start and end given, count=10 must not shorten the
    // answer.
    void ticksOfAfternoon_data()
    {
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end");
        // A Tuesday; the broker is configured with alwaysOpen false, so a weekend range would not
        // do.
        const QDateTime start(QDate(2026, 12, 8), QTime(12, 0), Qt::UTC);
        const QDateTime end(QDate(2026, 12, 8), QTime(15, 0), Qt::UTC);
        // UNIX bounds are seconds since the epoch; the answer gives milliseconds.
        const QByteArray range = "&start=" + QByteArray::number(start.toSecsSinceEpoch())
                                 + "&end=" + QByteArray::number(end.toSecsSinceEpoch());
        QTest::newRow("default count") << QByteArray("/v1/ticks?instrument=EUR%2FUSD" + range) << start << end;
        QTest::newRow("count below an answer") << QByteArray("/v1/ticks?instrument=EUR%2FUSD&count=10" + range) << start
                                               << end;
    }

    // Three hours of a weekday: every tick of the broker's, newest first.
    void ticksOfAfternoon()
    {
        QFETCH(QByteArray, query);
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        BrokerApi api;
        QString error;
        QVERIFY2(api.init(&error), qPrintable(error));
        HttpTestClient client(api.server.serverPort());
        QVERIFY(client.waitConnected());
        client.get(query, "X-Accept-Datetime-Format: UNIX\r\n");
        const HttpReply reply = client.waitReply(60000);
        QVERIFY(reply.complete);
        QCOMPARE(reply.status, 200);

        bool ok = false;
        // The reference is read straight from the broker, past the web layer. The limit of 100000
        // lies well above the expected number, so it can't cut the list.
        const QVector<simbroker::SimTick> ticks =
            api.broker->ticks("EUR/USD", msToOleDate(start.toMSecsSinceEpoch()), msToOleDate(end.toMSecsSinceEpoch()),
                              100000, &ok, &error);
        QVERIFY(ok);
        // Both bounds count: 10800 seconds give 10801 ticks. This guards the reference itself,
        // since a short one would weaken the comparison below.
        QCOMPARE(ticks.size(), 3 * 3600 + 1);

        QStringList got;
        for (const QByteArray &chunk : reply.chunks) {
            // Each chunk must hold a whole JSON object. Text that doesn't parse gives an empty
            // object and is skipped, so a tick split over two chunks would show up as missing.
            const QJsonObject tick = QJsonDocument::fromJson(chunk).object();
            if (!tick.isEmpty())
                got.append(tick.value(QLatin1String("time")).toString());
        }
        // The broker's list runs oldest first, so it is read from the back: i = 0 meets
        // ticks[10800], i = 97 meets ticks[10703]. Comparing the common part before the sizes
        // makes a tick lost or repeated between pages fail at its own index.
        for (int i = 0; i < std::min<int>(got.size(), ticks.size()); ++i) {
            const QString want = QString::number(oleDateToMs(ticks.at(ticks.size() - 1 - i).date));
            QVERIFY2(got.at(i) == want, qPrintable(QStringLiteral("tick %1: %2, want %3").arg(i).arg(got.at(i), want)));
        }
        // Catches what the loop can't: an empty answer, a missing tail or surplus ticks at the
        // end.
        QCOMPARE(got.size(), ticks.size());
    }
};

VANTOREL_TEST_CLASS(tst_TicksThroughTheBroker)
#include "tst_TicksThroughTheBroker.moc"

#pragma once

// The API as the application wires it over the simulated broker (the demo login's, or one a
// test describes): the broker session, the broker's history handler, the data-feed mediator and
// the server, all on this thread.

#include "log/Log.h"
#include "marketdata/PriceHistoryMediator.h"
#include "platform/brokerconnect/BrokerConnect.h"
#include "platform/simbroker/SimBroker.h"
#include "session/PriceHistoryHandler.h"
#include "session/QBrokerConnect.h"
#include "session/StoredPassword.h"
#include "webapi/PriceStreamServer.h"
#include "webapi/WebQueryRequestHandlerFactory.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

struct SimBrokerApi
{
    // The SDK's threads may ask the broker for the time after the fixture has gone.
    static inline simbroker::RealClock clock;
    std::shared_ptr<simbroker::SimBroker> broker;
    std::shared_ptr<yarlow::Log> log = std::make_shared<yarlow::Log>();
    std::unique_ptr<QBrokerConnect> facade;
    hvdata::marketdata::PriceHistoryMediator mediator;
    haverlund::brokerconnect::PriceHistoryHandler handler;
    hvapi::web::WebQueryRequestHandlerFactory factory;
    hvapi::web::PriceStreamServer server;
    simbroker::SimConfig config;

    // The demo broker, or the one a test describes in the simulated broker's JSON.
    explicit SimBrokerApi(const QHttpServerLimits &limits = QHttpServerLimits(), const QByteArray &brokerJson = {})
    {
        QString error;
        const bool loaded =
            brokerJson.isEmpty()
                ? simbroker::SimConfig::load(QStringLiteral(VANTOREL_SOURCE_DIR "/share/simbroker/simbroker.json"),
                                             &config, &error)
                : simbroker::SimConfig::parse(brokerJson, QStringLiteral("broker"), &config, &error);
        if (!loaded)
            qFatal("%s", qPrintable(error));
        broker = std::make_shared<simbroker::SimBroker>(config, &clock);
        BCPtr<IBCSession> session = CBCTransport::createSession(broker);
        facade.reset(new QBrokerConnect(log, session.get()));
        handler.setHistoricalOffer(facade->historicalOffer());
        mediator.registerHandler(&handler, fx::brokerDataFeed());
        mediator.setDefaultDataFeed(fx::brokerDataFeed());
        factory.setPriceHistoryMediator(&mediator);
        server.setRequestHandlerFactory(&factory);
        server.setLimits(limits);
        server.setPort(0);
    }

    ~SimBrokerApi()
    {
        if (facade->sessionState() != hvdata::session::Disconnected) {
            QSignalSpy gone(facade.get(), &QBrokerConnect::disconnected);
            facade->logout();
            (void)(gone.count() > 0 || gone.wait(8000));
        }
        QTest::qWait(20);
        broker->stop();
    }

    // Logs in with the demo login and starts the server; false when either fails.
    bool start()
    {
        const simbroker::SimLogin &login = config.logins.first();
        facade->setUsername(QString::fromLatin1(login.userId));
        facade->setPassword(QString::fromLatin1(haverlund::brokerconnect::encryptStoredPassword(login.password)));
        facade->setConnection(QString::fromLatin1(login.connection));
        facade->setHost(QStringLiteral("sim://local"));
        QSignalSpy loaded(facade.get(), &QBrokerConnect::tablesLoaded);
        facade->login();
        if (!(loaded.count() > 0 || loaded.wait(8000)))
            return false;
        qunsetenv("VANTOREL_WEBQUERY_PORT");
        return server.start();
    }

    quint16 port() const { return server.serverPort(); }
};

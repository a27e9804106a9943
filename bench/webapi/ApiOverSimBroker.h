#pragma once

// The local HTTP API as the application wires it, over a simulated broker of its own: the
// broker session, the broker's history handler, the data-feed mediator and the server, on this
// (the "GUI") thread.

#include "log/Log.h"
#include "marketdata/PriceHistoryMediator.h"
#include "platform/brokerconnect/BrokerConnect.h"
#include "platform/simbroker/SimBroker.h"
#include "session/PriceHistoryHandler.h"
#include "session/QBrokerConnect.h"
#include "session/StoredPassword.h"
#include "webapi/PriceStreamServer.h"
#include "webapi/WebQueryRequestHandlerFactory.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <memory>

struct ApiOverSimBroker
{
    // The SDK's threads may ask the broker for the time until the process ends.
    static inline simbroker::RealClock clock;
    std::shared_ptr<simbroker::SimBroker> broker;
    std::unique_ptr<QBrokerConnect> facade;
    hvdata::marketdata::PriceHistoryMediator mediator;
    haverlund::brokerconnect::PriceHistoryHandler handler;
    hvapi::web::WebQueryRequestHandlerFactory factory;
    hvapi::web::PriceStreamServer server;

    ApiOverSimBroker(const simbroker::SimConfig &config, quint16 port)
    {
        broker = std::make_shared<simbroker::SimBroker>(config, &clock);
        BCPtr<IBCSession> session = CBCTransport::createSession(broker);
        facade = std::make_unique<QBrokerConnect>(std::make_shared<yarlow::Log>(), session.get());
        handler.setHistoricalOffer(facade->historicalOffer());
        mediator.registerHandler(&handler, fx::brokerDataFeed());
        mediator.setDefaultDataFeed(fx::brokerDataFeed());
        factory.setPriceHistoryMediator(&mediator);
        server.setRequestHandlerFactory(&factory);
        server.setPort(port);
        const simbroker::SimLogin &login = config.logins.first();
        facade->setUsername(QString::fromLatin1(login.userId));
        facade->setPassword(QString::fromLatin1(haverlund::brokerconnect::encryptStoredPassword(login.password)));
        facade->setConnection(QString::fromLatin1(login.connection));
        facade->setHost(QStringLiteral("sim://local"));
    }

    // The logout's last answers reach the session before it goes.
    ~ApiOverSimBroker()
    {
        server.shutdown();
        facade->logout();
        QElapsedTimer bye;
        bye.start();
        while (bye.elapsed() < 500)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        facade.reset();
        broker->stop();
    }
};

#pragma once

// The API as the application wires it over the simulated broker (the demo login's, or one a
// test describes): the broker session, the broker's history handler, the data-feed mediator and
// the server, all on this thread.

#include "common/SimBrokerSession.h"
#include "webapi/PriceStreamServer.h"
#include "webapi/WebQueryRequestHandlerFactory.h"

#include <QTest>

struct SimBrokerApi : SimBrokerFeed
{
    hvapi::web::WebQueryRequestHandlerFactory factory;
    hvapi::web::PriceStreamServer server;

    // The demo broker, or the one a test describes in the simulated broker's JSON.
    explicit SimBrokerApi(const QHttpServerLimits &limits = QHttpServerLimits(), const QByteArray &brokerJson = {})
        : SimBrokerFeed(brokerJson.isEmpty()
                            ? configFile(QStringLiteral(VANTOREL_SOURCE_DIR "/share/simbroker/simbroker.json"))
                            : configJson(brokerJson))
    {
        factory.setPriceHistoryMediator(&mediator);
        server.setRequestHandlerFactory(&factory);
        server.setLimits(limits);
        server.setPort(0);
    }

    // Logs in with the broker's first login and starts the server; false when either fails.
    bool start()
    {
        if (!login())
            return false;
        qunsetenv("VANTOREL_WEBQUERY_PORT");
        return server.start();
    }

    quint16 port() const { return server.serverPort(); }
};

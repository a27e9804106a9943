#pragma once

// A session facade on a simulated broker of its own, as the application makes one, and the same
// with the broker's history handler and the data-feed mediator on top. Tests that use them link
// the session, simulated broker and log libraries.

#include "log/Log.h"
#include "marketdata/PriceHistoryMediator.h"
#include "platform/brokerconnect/BrokerConnect.h"
#include "platform/simbroker/SimBroker.h"
#include "session/PriceHistoryHandler.h"
#include "session/QBrokerConnect.h"
#include "session/StoredPassword.h"

#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>

struct SimBrokerSession
{
    static constexpr int kWait = 10000;

    // The broker keeps a pointer to its clock, and the SDK's threads may still ask it for the
    // time after a fixture has gone: one clock for the whole run.
    static inline simbroker::RealClock clock;

    simbroker::SimConfig config;
    std::shared_ptr<simbroker::SimBroker> broker;
    std::shared_ptr<yarlow::Log> log = std::make_shared<yarlow::Log>();
    std::unique_ptr<QBrokerConnect> facade;

    // The broker of a configuration file, changed by `adjust` before it starts.
    static simbroker::SimConfig configFile(const QString &path,
                                           const std::function<void(simbroker::SimConfig &)> &adjust = {})
    {
        simbroker::SimConfig config;
        QString error;
        if (!simbroker::SimConfig::load(path, &config, &error))
            qFatal("%s", qPrintable(error));
        if (adjust)
            adjust(config);
        return config;
    }

    // One tick a second and answers of a few dozen rows: a few hours of history are many pages,
    // which end at odd places.
    static void smallAnswers(simbroker::SimConfig &config)
    {
        config.settings.tickIntervalMs = 1000;
        config.settings.defaultQueryDepth = 40;
        config.settings.queryDepth.insert("t1", 97);
        config.settings.queryDepth.insert("m1", 61);
        config.settings.queryDepth.insert("H1", 45);
    }

    // The same, with `ticksPerInstant` history ticks in each second, as a busy feed has several
    // in a millisecond.
    static std::function<void(simbroker::SimConfig &)> smallAnswersSharingInstants(int ticksPerInstant)
    {
        return [ticksPerInstant](simbroker::SimConfig &config) {
            smallAnswers(config);
            config.settings.ticksPerInstant = ticksPerInstant;
        };
    }

    // The broker a test describes in the configuration's JSON.
    static simbroker::SimConfig configJson(const QByteArray &json)
    {
        simbroker::SimConfig config;
        QString error;
        if (!simbroker::SimConfig::parse(json, QStringLiteral("broker"), &config, &error))
            qFatal("%s", qPrintable(error));
        return config;
    }

    // On the wall clock unless a test gives the broker a clock of its own (one that outlives it).
    explicit SimBrokerSession(const simbroker::SimConfig &brokerConfig, simbroker::SimClock *brokerClock = &clock)
        : config(brokerConfig)
    {
        broker = std::make_shared<simbroker::SimBroker>(config, brokerClock);
        BCPtr<IBCSession> session = CBCTransport::createSession(broker);
        facade.reset(new QBrokerConnect(log, session.get()));
    }

    ~SimBrokerSession()
    {
        // Log out first and let the SDK's last status reach its listeners while they exist.
        if (facade->sessionState() != hvdata::session::Disconnected) {
            QSignalSpy gone(facade.get(), &QBrokerConnect::disconnected);
            facade->logout();
            (void)(gone.count() > 0 || gone.wait(kWait));
        }
        QTest::qWait(20);
        facade.reset();
        broker->stop();
    }

    SimBrokerSession(const SimBrokerSession &) = delete;
    SimBrokerSession &operator=(const SimBrokerSession &) = delete;

    // Logs in with the configuration's first login and waits for the tables.
    bool login()
    {
        if (config.logins.isEmpty())
            return false;
        const simbroker::SimLogin &first = config.logins.first();
        facade->setUsername(QString::fromLatin1(first.userId));
        facade->setPassword(QString::fromLatin1(haverlund::brokerconnect::encryptStoredPassword(first.password)));
        facade->setConnection(QString::fromLatin1(first.connection));
        facade->setHost(QStringLiteral("sim://local"));
        QSignalSpy loaded(facade.get(), &QBrokerConnect::tablesLoaded);
        facade->login();
        return (loaded.count() > 0 || loaded.wait(kWait)) && facade->isConnected();
    }
};

// The broker's feed on the session: its history handler registered in the mediator under the
// feed name, as the default feed.
struct SimBrokerFeed : SimBrokerSession
{
    haverlund::brokerconnect::PriceHistoryHandler handler;
    hvdata::marketdata::PriceHistoryMediator mediator;

    explicit SimBrokerFeed(const simbroker::SimConfig &brokerConfig) : SimBrokerSession(brokerConfig)
    {
        handler.setHistoricalOffer(facade->historicalOffer());
        mediator.registerHandler(&handler, fx::brokerDataFeed());
        mediator.setDefaultDataFeed(fx::brokerDataFeed());
    }
};

#pragma once

// A session facade on a simulated broker of its own (data/session.json: login VDEMO /
// vantorel-demo on "Demo", accounts D100 and D200, fixed prices), as the scripts see it.

#include "log/Log.h"
#include "platform/brokerconnect/BrokerConnect.h"
#include "platform/simbroker/SimBroker.h"
#include "session/QBrokerConnect.h"
#include "session/StoredPassword.h"
#include "tables/OfferTableProxyModel.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace scriptingtest {

constexpr int kWait = 8000;

struct SessionFixture {
    simbroker::RealClock clock;
    // The broker keeps a pointer to its clock, and the SDK's threads may still ask it for the
    // time after the fixture has gone: one still clock for the whole run.
    static inline simbroker::VirtualClock stillClock{QDateTime::currentMSecsSinceEpoch()};
    std::shared_ptr<simbroker::SimBroker> broker;
    std::shared_ptr<yarlow::Log> log = std::make_shared<yarlow::Log>();
    std::unique_ptr<QBrokerConnect> facade;

    // With `stillPrices` the broker's time stands and no price moves but those the test sets.
    explicit SessionFixture(bool stillPrices = false)
    {
        simbroker::SimConfig config;
        QString error;
        if (!simbroker::SimConfig::load(QStringLiteral(VANTOREL_TEST_DATA "/session.json"), &config, &error))
            qFatal("%s", qPrintable(error));
        broker = std::make_shared<simbroker::SimBroker>(
            config, stillPrices ? static_cast<simbroker::SimClock *>(&stillClock) : &clock);
        BCPtr<IBCSession> session = CBCTransport::createSession(broker);
        facade.reset(new QBrokerConnect(log, session.get()));
    }

    ~SessionFixture()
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

    bool login()
    {
        facade->setUsername(QStringLiteral("VDEMO"));
        facade->setPassword(QString::fromLatin1(haverlund::brokerconnect::encryptStoredPassword("vantorel-demo")));
        facade->setConnection(QStringLiteral("Demo"));
        facade->setHost(QStringLiteral("sim://local"));
        QSignalSpy loaded(facade.get(), &QBrokerConnect::tablesLoaded);
        facade->login();
        if (!(loaded.count() > 0 || loaded.wait(kWait)))
            return false;
        return QTest::qWaitFor([&] { return facade->offerTableModel()->rowCount() > 0; }, kWait);
    }

    int recordedCount() const { return broker->recordedRequests().size(); }

    // The request executed after `before` others, once it is there.
    simbroker::SimRequest nextRecorded(int before, int timeout = kWait)
    {
        (void)QTest::qWaitFor([&] { return broker->recordedRequests().size() > before; }, timeout);
        const auto all = broker->recordedRequests();
        return all.size() > before ? all.at(before) : simbroker::SimRequest();
    }
};

inline QByteArray textOf(const simbroker::SimRequest &r, int key)
{
    const simbroker::SimValue *v = r.find(key);
    return v && v->type == simbroker::SimValue::String ? v->text : QByteArray("<none>");
}

inline int intOf(const simbroker::SimRequest &r, int key)
{
    const simbroker::SimValue *v = r.find(key);
    return v && v->type == simbroker::SimValue::Int ? v->integer : -99999;
}

inline double realOf(const simbroker::SimRequest &r, int key)
{
    const simbroker::SimValue *v = r.find(key);
    return v && v->type == simbroker::SimValue::Double ? v->real : -99999.0;
}

inline QList<int> keysOf(const simbroker::SimRequest &r)
{
    QList<int> keys;
    for (const auto &p : r.params)
        keys << p.key;
    return keys;
}

} // namespace scriptingtest

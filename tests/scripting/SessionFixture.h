#pragma once

// A session facade on a simulated broker of its own (data/session.json: login VDEMO /
// vantorel-demo on "Demo", accounts D100 and D200, fixed prices), as the scripts see it.

#include "common/SimBrokerSession.h"
#include "platform/simbroker/SimBroker.h"
#include "session/QBrokerConnect.h"
#include "tables/OfferTableProxyModel.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>


namespace scriptingtest {

constexpr int kWait = 8000;

struct SessionFixture : SimBrokerSession {
    // The broker keeps a pointer to its clock, and the SDK's threads may still ask it for the
    // time after the fixture has gone: one still clock for the whole run.
    static inline simbroker::VirtualClock stillClock{QDateTime::currentMSecsSinceEpoch()};

    // With `stillPrices` the broker's time stands and no price moves but those the test sets.
    explicit SessionFixture(bool stillPrices = false)
        : SimBrokerSession(configFile(QStringLiteral(VANTOREL_TEST_DATA "/session.json")),
                           stillPrices ? static_cast<simbroker::SimClock *>(&stillClock) : &clock)
    {
    }

    // Logged in once the offers are in the table too.
    bool login()
    {
        return SimBrokerSession::login()
            && QTest::qWaitFor([&] { return facade->offerTableModel()->rowCount() > 0; }, kWait);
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

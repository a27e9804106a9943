/*
 * Builds a broker on the small JSON test configuration and a virtual clock that starts at a fixed
 * Wednesday unless told otherwise. A test logs in with loginDemo(), passes requests such as
 * marketOrder() to run(), and lets time pass with advance().
 */
#pragma once

#include "platform/simbroker/MarketCalendar.h"
#include "platform/simbroker/SimBroker.h"

#include <QString>
#include <QTest>
#include <memory>

// Small broker set-ups shared by the simulated-broker tests.
namespace simtest {

using namespace simbroker;

inline SimConfig smallConfig(bool alwaysOpen = true)
{
    SimConfig c;
    QString error;
    // There is no result to hand back without a configuration, so a failed load ends the whole
    // test program.
    if (!SimConfig::load(QStringLiteral(VANTOREL_TEST_DATA "/small.json"), &c, &error))
        qFatal("%s", qPrintable(error));
    c.settings.alwaysOpen = alwaysOpen;
    return c;
}

// Wednesday 2025-03-12 14:00:00 UTC: the market is open.
inline qint64 wednesdayMs() { return MarketCalendar::daysFromCivil(2025, 3, 12) * MarketCalendar::MsPerDay + 14 * MarketCalendar::MsPerHour; }

struct Broker
{
    // Declared before the broker, which holds its address: members are destroyed in reverse order,
    // so the clock outlives it.
    VirtualClock clock;
    std::unique_ptr<SimBroker> broker;

    explicit Broker(qint64 startMs = wednesdayMs(), bool alwaysOpen = true, quint64 seed = 0)
        : clock(startMs)
    {
        broker.reset(new SimBroker(smallConfig(alwaysOpen), &clock, seed));
    }
    SimBroker *operator->() { return broker.get(); }

    void loginDemo()
    {
        const LoginResult r = broker->login("demo", "pw", "Demo");
        QVERIFY2(r.ok, qPrintable(r.error));
    }

    RequestResult run(const SimRequest &r)
    {
        const QVector<RequestResult> results = broker->execute(r);
        if (results.size() != 1)
            qFatal("expected one result");
        return results.first();
    }

    void advance(qint64 ms)
    {
        // The clock moves first so that the tick works at the new time.
        clock.advance(ms);
        broker->tick();
    }
};

inline SimRequest marketOrder(const QByteArray &side, int amount, const QByteArray &account = "A1",
                              const QByteArray &offer = "1")
{
    SimRequest r;
    r.requestId = "R1";
    r.setString(KeyCommand, "CreateOrder").setString(KeyOrderType, "OM").setString(KeyAccountId, account)
        .setString(KeyOfferId, offer).setString(KeyBuySell, side).setInt(KeyAmount, amount);
    return r;
}

} // namespace simtest

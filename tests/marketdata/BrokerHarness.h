#pragma once

// A logged-in SDK session on a simulated broker running on a virtual clock, with the
// price-history manager created before the login as the session client does.

#include "common/TestMain.h"
#include "marketdata/PriceHistoryManager.h"

#include "platform/brokerconnect/BrokerConnect.h"
#include "platform/simbroker/SimBroker.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <vector>

namespace brokertest {

// Wednesday 15 January 2025, 14:00 UTC.
constexpr qint64 kStartMs = 1736949600000LL;

struct Harness
{
    std::unique_ptr<simbroker::VirtualClock> clock;
    std::shared_ptr<simbroker::SimBroker> broker;
    BCPtr<IBCSession> session;
    std::unique_ptr<PriceHistoryManager> manager;

    bool init(QString *error, qint64 now = kStartMs, bool logIn = true)
    {
        simbroker::SimConfig config;
        if (!simbroker::SimConfig::load(QStringLiteral(VANTOREL_TEST_DATA "/simbroker-test.json"), &config, error))
            return false;
        clock.reset(new simbroker::VirtualClock(now));
        broker = std::make_shared<simbroker::SimBroker>(config, clock.get());
        session = CBCTransport::createSession(broker);
        if (!session)
            return false;
        manager.reset(new PriceHistoryManager);
        manager->setSession(session, vantorel::test::scratchDir() + QStringLiteral("/QuoteStorage"));
        return !logIn || login(error);
    }

    bool login(QString *error)
    {
        QSignalSpy ready(manager.get(), &PriceHistoryManager::communicatorStatusChanged);
        session->login("tester", "test-pass", "", "Demo");
        if (!QTest::qWaitFor([&] { return session->getSessionStatus() == IBCSessionStatus::Connected; }, 10000)) {
            *error = QStringLiteral("no login");
            return false;
        }
        return QTest::qWaitFor([&] { return !ready.isEmpty() && ready.last().first().toBool(); }, 10000);
    }

    ~Harness()
    {
        manager.reset();
        if (session)
            session->logout();
        if (broker)
            broker->stop();
        session = nullptr;
        broker.reset();
        // The session may let go of the broker a little later on its own thread; the clock
        // must outlive it, so it is kept until the process ends.
        static std::vector<std::unique_ptr<simbroker::VirtualClock>> retired;
        retired.push_back(std::move(clock));
    }
};

} // namespace brokertest

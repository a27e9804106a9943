#pragma once

// A session facade logged in to a simulated broker of its own (data/reports.json: login VDEMO on
// "Demo", accounts D100 and D200, EUR/USD and USD/JPY moving on the wall clock), whose statement
// listener answers at the report addresses; and trades on it.

#include "log/Log.h"
#include "platform/brokerconnect/BrokerConnect.h"
#include "platform/simbroker/SimBroker.h"
#include "session/OrderRequestManager.h"
#include "session/QBrokerConnect.h"
#include "session/StoredPassword.h"
#include "tables/TradingTypes.h"

#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>

namespace reporttest {

struct SessionFixture
{
    static constexpr int kWait = 10000;

    simbroker::RealClock clock;
    std::shared_ptr<simbroker::SimBroker> broker;
    std::shared_ptr<yarlow::Log> log = std::make_shared<yarlow::Log>();
    std::unique_ptr<QBrokerConnect> facade;

    // `adjust` may change the broker's settings before it starts.
    explicit SessionFixture(const std::function<void(simbroker::SimConfig &)> &adjust = {})
    {
        simbroker::SimConfig config;
        QString error;
        if (!simbroker::SimConfig::load(QStringLiteral(VANTOREL_TEST_DATA "/reports.json"), &config, &error))
            qFatal("%s", qPrintable(error));
        if (adjust)
            adjust(config);
        broker = std::make_shared<simbroker::SimBroker>(config, &clock);
        BCPtr<IBCSession> session = CBCTransport::createSession(broker);
        facade.reset(new QBrokerConnect(log, session.get()));
    }

    ~SessionFixture()
    {
        if (facade->sessionState() != hvdata::session::Disconnected) {
            QSignalSpy gone(facade.get(), &QBrokerConnect::disconnected);
            facade->logout();
            (void)(gone.count() > 0 || gone.wait(kWait));
        }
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
        return (loaded.count() > 0 || loaded.wait(kWait)) && facade->isConnected();
    }

    // Opens a position at market and waits for it to be in the broker's books.
    QByteArray open(const QByteArray &side, int amount, const QString &offer = QStringLiteral("1"))
    {
        const int before = broker->trades().size();
        facade->orderRequestManager()->createTrueMarketOrder(
            offer.toLatin1(), "D100", amount, side == "B" ? hvdata::trading::Buy : hvdata::trading::Sell, 0.0, 0.0);
        if (!QTest::qWaitFor([&] { return broker->trades().size() > before; }, kWait))
            return QByteArray();
        return broker->trades().last().tradeId;
    }

    // Closes a position at market and waits for the closed trade.
    bool close(const QByteArray &tradeId)
    {
        simbroker::TradeState trade;
        for (const auto &t : broker->trades())
            if (t.tradeId == tradeId)
                trade = t;
        const int before = broker->closedTrades().size();
        facade->orderRequestManager()->createTrueMarketCloseOrder(
            trade.offerId, "D100", tradeId, trade.amount, trade.buySell == "B" ? hvdata::trading::Sell : hvdata::trading::Buy);
        return QTest::qWaitFor([&] { return broker->closedTrades().size() > before; }, kWait);
    }
};

} // namespace reporttest

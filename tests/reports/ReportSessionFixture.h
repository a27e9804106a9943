#pragma once

// A session facade logged in to a simulated broker of its own (data/reports.json: login VDEMO on
// "Demo", accounts D100 and D200, EUR/USD and USD/JPY moving on the wall clock), whose statement
// listener answers at the report addresses; and trades on it.

#include "common/SimBrokerSession.h"
#include "platform/simbroker/SimBroker.h"
#include "session/OrderRequestManager.h"
#include "tables/TradingTypes.h"

#include <QTest>

#include <functional>

namespace reporttest {

struct SessionFixture : SimBrokerSession
{
    // `adjust` may change the broker's settings before it starts.
    explicit SessionFixture(const std::function<void(simbroker::SimConfig &)> &adjust = {})
        : SimBrokerSession(configFile(QStringLiteral(VANTOREL_TEST_DATA "/reports.json"), adjust))
    {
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

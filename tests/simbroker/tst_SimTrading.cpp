/*
 * Checks how order requests change the simulated broker's tables: offers, orders, trades, closed
 * trades, accounts, summaries and messages. A test builds a key and value request, runs it, then
 * compares the answer, often with the exact order of its table events, against the tables read
 * back afterwards. Quotes stay put until the clock is advanced, so a quote read just before a
 * request is the one the request meets. Tests that wait for a price step the clock until it
 * arrives. One test drives the trading engine directly on fixed quotes, and the random one checks
 * that the tables agree with each other.
 */
#include "common/TestMain.h"
#include "SimFixture.h"

#include "platform/simbroker/TradingEngine.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <cmath>

using namespace simbroker;
using simtest::Broker;
using simtest::marketOrder;

namespace {

// Turns events into text such as "+order ~order -order", so that one comparison covers table, kind
// and sequence. The enum values of an event index the two arrays directly: the arrays must keep
// the enums' order and gain an entry when an enum grows.
QByteArray describe(const QVector<TableEvent> &events)
{
    static const char *tables[] = {"offer", "account", "order", "trade", "closed", "message", "summary"};
    static const char *kinds[] = {"+", "~", "-"};
    QByteArrayList parts;
    for (const TableEvent &e : events)
        parts << QByteArray(kinds[e.kind]) + tables[e.table];
    return parts.join(' ');
}

// Copies the matching rows in their original order. Callers that take first() of the result rely
// on at least one match.
template <typename Row, typename Pred>
QVector<Row> where(const QVector<Row> &rows, Pred pred)
{
    QVector<Row> out;
    for (const Row &r : rows)
        if (pred(r))
            out.append(r);
    return out;
}

// Gives each request the same id, which is enough when requests are answered one at a time; the
// children of a batch need ids of their own.
SimRequest request(const QByteArray &command)
{
    SimRequest r;
    r.requestId = "R9";
    r.setString(KeyCommand, command);
    return r;
}

// Builds a stop or limit for an existing trade, always on account A1 and offer 1. The side is that
// of the closing order, so a bought trade needs "S".
SimRequest stopLimitOnTrade(const QByteArray &type, const QByteArray &tradeId, const QByteArray &side, int amount, double rate)
{
    SimRequest r = request("CreateOrder");
    r.setString(KeyOrderType, type).setString(KeyAccountId, "A1").setString(KeyOfferId, "1").setString(KeyTradeId, tradeId)
        .setString(KeyBuySell, side).setInt(KeyAmount, amount).setDouble(KeyRate, rate);
    return r;
}

// Advances the clock in ticks until `done` holds, at most `maxMs`.
template <typename Pred>
bool runUntil(Broker &b, Pred done, qint64 maxMs = 6 * 3600 * 1000)
{
    // Steps of 250 ms let each quote change be seen by the orders. The condition is tested after a
    // step, so at least one tick passes even if it already held. The default six hours are at most
    // 86,400 ticks.
    for (qint64 t = 0; t < maxMs; t += 250) {
        b.advance(250);
        if (done())
            return true;
    }
    return false;
}

} // namespace

// Each slot logs in on a fresh fixture where it needs a session, so order ids, balances and quotes
// do not carry over from one test to the next.
class tst_SimTrading : public QObject
{
    Q_OBJECT

private slots:
    void marketOrderWithPeggedStopAndLimit()
    {
        Broker b;
        b.loginDemo();
        double bid = 0, ask = 0;
        b->quote("EUR/USD", &bid, &ask);
        SimRequest r = marketOrder("B", 10000);
        // Offsets are signed pips added to the reference price. "M" measures from the price the
        // position would close at, "O" from its open rate. With 1.10000/1.10010 a buy opens at
        // 1.10010 and gets its stop at 1.10000 - 0.0020 = 1.09800 and its limit at 1.10010 +
        // 0.0030 = 1.10310.
        r.setString(KeyPegTypeStop, "M").setDouble(KeyPegOffsetStop, -20).setString(KeyPegTypeLimit, "O").setDouble(KeyPegOffsetLimit, 30);
        const RequestResult res = b.run(r);
        QVERIFY2(res.ok, qPrintable(res.error));
        QCOMPARE(res.responseType, 8);
        QVERIFY(!res.orderId.isEmpty());
        // The market order passes through its whole life first. Then come the trade, the two
        // attached orders, and the trade again now that it shows their rates; account, summary and
        // message close the list.
        QCOMPARE(describe(res.events),
                 QByteArray("+order ~order -order +trade +order +order ~trade ~account +summary +message"));
        QCOMPARE(res.events.at(0).order()->orderId, res.orderId);
        QCOMPARE(res.events.at(2).order()->status, QByteArray("F"));

        const QVector<TradeState> trades = b->trades();
        QCOMPARE(trades.size(), 1);
        const TradeState t = trades.first();
        QCOMPARE(t.openRate, ask);
        QCOMPARE(t.amount, 10000);
        QCOMPARE(t.buySell, QByteArray("B"));
        QCOMPARE(t.openOrderId, res.orderId);
        // Rounded to five decimals, the precision the engine gives EUR/USD rates.
        QCOMPARE(t.stop, std::round((bid - 0.0020) * 1e5) / 1e5);
        QCOMPARE(t.limit, std::round((ask + 0.0030) * 1e5) / 1e5);
        const QVector<OrderState> orders = b->orders();
        QCOMPARE(orders.size(), 2);
        for (const OrderState &o : orders) {
            QCOMPARE(o.tradeId, t.tradeId);
            // Both attached orders are sells because they close a bought position, and their rates
            // must match what the trade row shows.
            QCOMPARE(o.buySell, QByteArray("S"));
            QVERIFY(o.type == "S" || o.type == "L");
            QCOMPARE(o.rate, o.type == "S" ? t.stop : t.limit);
        }
        QCOMPARE(b->summaries().size(), 1);
        QCOMPARE(b->summaries().first().buyAmount, 10000.0);
        QCOMPARE(b->messages().size(), 1);
    }

    void marginAndProfitArithmetic()
    {
        Broker b;
        b.loginDemo();
        double bid = 0, ask = 0;
        b->quote("EUR/USD", &bid, &ask);
        QVERIFY(b.run(marketOrder("B", 100000)).ok);
        // At an ask of 1.10000, for example, this is 100000 * 1.1 / 50 = 2200 USD.
        const double margin = 100000 * ask / 50.0; // pip cost 0.1 per 1000 units = 1 USD per unit of quote currency
        AccountState a = b->accounts().first();
        QCOMPARE(a.accountId, QByteArray("A1"));
        QVERIFY(std::fabs(a.usedMargin - margin) < 0.01);
        // Half an hour of ticks moves the price away from the opening quote, so the figures below
        // are not just the spread.
        b.advance(30 * 60 * 1000);
        b->quote("EUR/USD", &bid, &ask);
        const TradeState t = b->trades().first();
        QCOMPARE(t.close, bid);
        // Pips are rounded to a tenth before money is worked out from them, so the expected profit
        // has to follow the same order of rounding.
        const double pips = std::round((bid - t.openRate) / 0.0001 * 10) / 10;
        QVERIFY(std::fabs(t.pl - pips) < 1e-9);
        // The pip cost is 0.1 USD per 1000 units and the trade has 100 such lots: 10 USD per pip,
        // so 12.3 pips give 123.00.
        QVERIFY(std::fabs(t.grossPl - std::round(pips * 0.1 * 100 * 100) / 100) < 1e-9);
        a = b->accounts().first();
        QVERIFY(std::fabs(a.grossPl - t.grossPl) < 1e-9);
        // The account started with 50,000. The tolerance is just above one cent, to let
        // independently rounded figures differ by a cent.
        QVERIFY(std::fabs(a.equity - (50000 + t.grossPl)) < 0.011);
        QVERIFY(std::fabs(a.usableMargin - (a.equity - a.usedMargin)) < 0.011);
        QCOMPARE(a.marginCallFlag, QByteArray("N"));

        // Closing books the profit into the balance and writes the closed trade.
        SimRequest close = request("CreateOrder");
        // A close names the trade and carries the opposite side, here a sell for a buy.
        close.setString(KeyOrderType, "CM").setString(KeyAccountId, "A1").setString(KeyOfferId, "1")
            .setString(KeyTradeId, t.tradeId).setInt(KeyAmount, 100000).setString(KeyBuySell, "S");
        const RequestResult res = b.run(close);
        QVERIFY2(res.ok, qPrintable(res.error));
        // Compared with the opening sequence, the trade row goes and a closed row comes, and the
        // summary is removed because no position is left in the instrument.
        QCOMPARE(describe(res.events),
                 QByteArray("+order ~order -order -trade +closed ~account -summary +message"));
        QVERIFY(b->trades().isEmpty());
        const ClosedTradeState c = b->closedTrades().first();
        QCOMPARE(c.tradeId, t.tradeId);
        // No time has passed since the quote was read, so the close gets exactly that bid.
        QCOMPARE(c.closeRate, bid);
        QCOMPARE(c.closeOrderId, res.orderId);
        a = b->accounts().first();
        QVERIFY(std::fabs(a.balance - (50000 + c.grossPl)) < 0.011);
        QCOMPARE(a.usedMargin, 0.0);
    }

    // The engine on fixed quotes, figures worked out by hand: EUR/USD 1.10000/1.10010, pip
    // 0.0001, pip cost 0.1 per 1000. A buy opens at the ask and closes at the bid, a sell the
    // other way round; profit is positive when the price moved the position's way.
    void openProfitForBuyAndSell_data()
    {
        // The orders below have 10,000 units, ten lots of 1000 at 0.1 USD per pip, so one pip is
        // worth 1 USD and the last two columns are equal. First row: (1.10250 - 1.10010) / 0.0001
        // = 24 pips. Third row: a sell opened at 1.10000 and bought back at 1.10250 loses 25.
        QTest::addColumn<QByteArray>("side");
        QTest::addColumn<double>("bid");
        QTest::addColumn<double>("ask");
        QTest::addColumn<double>("openRate");
        QTest::addColumn<double>("close");
        QTest::addColumn<double>("pips");
        QTest::addColumn<double>("gross");
        QTest::newRow("buy, price up") << QByteArray("B") << 1.10250 << 1.10260 << 1.10010 << 1.10250 << 24.0 << 24.0;
        QTest::newRow("buy, price down") << QByteArray("B") << 1.09800 << 1.09810 << 1.10010 << 1.09800 << -21.0 << -21.0;
        QTest::newRow("sell, price up") << QByteArray("S") << 1.10240 << 1.10250 << 1.10000 << 1.10250 << -25.0 << -25.0;
        QTest::newRow("sell, price down") << QByteArray("S") << 1.09790 << 1.09800 << 1.10000 << 1.09800 << 20.0 << 20.0;
    }

    void openProfitForBuyAndSell()
    {
        QFETCH(QByteArray, side);
        QFETCH(double, bid);
        QFETCH(double, ask);
        QFETCH(double, openRate);
        QFETCH(double, close);
        QFETCH(double, pips);
        QFETCH(double, gross);
        const SimConfig config = simtest::smallConfig();
        // Without the broker around it the engine takes quotes and times as arguments, so no price
        // generator gets in the way of figures worked out by hand.
        TradingEngine engine(config);
        const qint64 now = simtest::wednesdayMs();
        QVector<TradingEngine::Quote> quotes;
        // The engine is given a quote for each configured instrument. The first is EUR/USD with
        // the fixed prices; the others get their base price and a spread of one point.
        for (int i = 0; i < config.instruments.size(); ++i) {
            const double mid = config.instruments.at(i).basePrice;
            quotes.append({i, i == 0 ? 1.10000 : mid, i == 0 ? 1.10010 : mid + config.instruments.at(i).pointSize,
                           mid * 0.99, mid * 1.01, 1});
        }
        engine.initQuotes(quotes, now, true);
        const RequestResult opened = engine.execute(marketOrder(side, 10000), now);
        QVERIFY2(opened.ok, qPrintable(opened.error));
        // Only EUR/USD changes, yet the full vector is applied again, with a time one second after
        // the opening.
        quotes[0].bid = bid;
        quotes[0].ask = ask;
        engine.applyQuotes(quotes, now + 1000);

        QCOMPARE(engine.trades().size(), 1);
        const TradeState t = engine.trades().first();
        QCOMPARE(t.buySell, side);
        QVERIFY(std::fabs(t.openRate - openRate) < 1e-9);
        QVERIFY(std::fabs(t.close - close) < 1e-9);
        QVERIFY2(std::fabs(t.pl - pips) < 1e-9, qPrintable(QString::number(t.pl)));
        QVERIFY2(std::fabs(t.grossPl - gross) < 1e-9, qPrintable(QString::number(t.grossPl)));

        // The configuration has more than one account, so A1 is picked by id and not by position.
        const AccountState a = where(engine.accounts(), [](const AccountState &x) { return x.accountId == "A1"; }).first();
        QVERIFY(std::fabs(a.grossPl - gross) < 1e-9);
        QVERIFY(std::fabs(a.equity - (50000 + gross)) < 1e-9);

        QCOMPARE(engine.summaries().size(), 1);
        const SummaryState s = engine.summaries().first();
        QVERIFY(std::fabs(s.grossPl - gross) < 1e-9);
        QVERIFY(std::fabs(s.netPl - gross) < 1e-9);
        // The summary keeps the two sides apart: the profit must show up under the side of the
        // position and the other side must stay at zero.
        QVERIFY(std::fabs((side == "B" ? s.buyNetPl : s.sellNetPl) - gross) < 1e-9);
        QCOMPARE(side == "B" ? s.sellNetPl : s.buyNetPl, 0.0);

        // Closing books exactly that profit.
        SimRequest closeRequest = request("CreateOrder");
        closeRequest.setString(KeyOrderType, "CM").setString(KeyAccountId, "A1").setString(KeyOfferId, "1")
            .setString(KeyTradeId, t.tradeId).setInt(KeyAmount, 10000).setString(KeyBuySell, side == "B" ? "S" : "B");
        // No quotes are applied in between, so the trade closes at the rate at which its open
        // profit was measured.
        const RequestResult closed = engine.execute(closeRequest, now + 2000);
        QVERIFY2(closed.ok, qPrintable(closed.error));
        QCOMPARE(engine.closedTrades().size(), 1);
        const ClosedTradeState c = engine.closedTrades().first();
        QVERIFY(std::fabs(c.closeRate - close) < 1e-9);
        QVERIFY2(std::fabs(c.grossPl - gross) < 1e-9, qPrintable(QString::number(c.grossPl)));
        const AccountState after = where(engine.accounts(), [](const AccountState &x) { return x.accountId == "A1"; }).first();
        QVERIFY(std::fabs(after.balance - (50000 + gross)) < 1e-9);
    }

    void partialCloseLeavesRemainder()
    {
        Broker b;
        b.loginDemo();
        SimRequest r = marketOrder("S", 5000);
        // A stop rate of zero attaches no stop. That is why the separate stop below is accepted; a
        // position takes only one.
        r.setDouble(KeyRateStop, 0).setString(KeyTimeInForce, "FOK");
        QVERIFY(b.run(r).ok);
        const TradeState t = b->trades().first();
        double bid = 0, ask = 0;
        b->quote("EUR/USD", &bid, &ask);
        // The stop covers the full 5000 and lies 50 pips above the ask, out of the way, since the
        // clock does not move in this test.
        QVERIFY(b.run(stopLimitOnTrade("S", t.tradeId, "B", 5000, ask + 0.005)).ok);
        SimRequest close = request("CreateOrder");
        close.setString(KeyOrderType, "CM").setString(KeyAccountId, "A1").setString(KeyOfferId, "1")
            .setString(KeyTradeId, t.tradeId).setInt(KeyAmount, 2000).setString(KeyBuySell, "B");
        QVERIFY(b.run(close).ok);
        const QVector<TradeState> trades = b->trades();
        QCOMPARE(trades.size(), 1);
        // 5000 sold less 2000 bought back leaves 3000. The remainder points to the original trade
        // through its origin id, and the closed row points to the remainder, so the chain can be
        // followed both ways.
        QCOMPARE(trades.first().amount, 3000);
        QCOMPARE(trades.first().tradeIdOrigin, t.tradeId);
        QCOMPARE(b->closedTrades().first().tradeIdRemain, trades.first().tradeId);
        QCOMPARE(b->orders().first().tradeId, trades.first().tradeId); // the stop moved along
        // The remainder must show the rate of the stop that moved to it, or the trade and order
        // tables would disagree.
        QCOMPARE(trades.first().stop, b->orders().first().rate);
    }

    void netQuantityBatchClosesEverySide()
    {
        Broker b;
        b.loginDemo();
        QVERIFY(b.run(marketOrder("B", 1000)).ok);
        QVERIFY(b.run(marketOrder("B", 2000)).ok);
        QVERIFY(b.run(marketOrder("S", 3000)).ok);
        QVERIFY(b.run(marketOrder("B", 1000, "A1", "2")).ok);
        SimRequest batch = request("CreateOrder");
        // With net quantity set, a child names neither trade nor amount: it closes all positions
        // of the opposite side in its offer. "S" closes the buys of 1000 and 2000, "B" closes the
        // sell of 3000.
        for (const QByteArray side : {"S", "B"}) {
            SimRequest child = request("CreateOrder");
            // Ids must differ within a batch, because the answers are matched to their requests by
            // id; the results come back in the order of the children.
            child.requestId = "C" + side;
            child.setString(KeyNetQuantity, "Y").setString(KeyOrderType, "CM").setString(KeyAccountId, "A1")
                .setString(KeyOfferId, "1").setString(KeyBuySell, side);
            batch.children.append(child);
        }
        const QVector<RequestResult> results = b->execute(batch);
        QCOMPARE(results.size(), 2);
        QCOMPARE(results.at(0).requestId, QByteArray("CS"));
        QCOMPARE(results.at(1).requestId, QByteArray("CB"));
        QVERIFY(results.at(0).ok && results.at(1).ok);
        QCOMPARE(results.at(0).responseType, 8);
        // Only the other instrument's position is left.
        QCOMPARE(b->trades().size(), 1);
        QCOMPARE(b->trades().first().offerId, QByteArray("2"));
        // Three closed rows, one per position, even though two requests closed them.
        QCOMPARE(b->closedTrades().size(), 3);
        // Nothing left to close on that side now.
        const QVector<RequestResult> again = b->execute(batch);
        QVERIFY(!again.first().ok);
        // The first child sells, so with both sides gone it is the missing buy position that it
        // reports.
        QVERIFY(again.first().error.contains(QStringLiteral("no buy position")));
    }

    void entryOrderTriggersWithAttachedOrders()
    {
        Broker b;
        b.loginDemo();
        double bid = 0, ask = 0;
        b->quote("EUR/USD", &bid, &ask);
        // A buy stop entry two pips above the market fills once the ask gets there.
        const double rate = std::round((ask + 0.0002) * 1e5) / 1e5;
        SimRequest r = request("CreateOrder");
        r.setString(KeyOrderType, "SE").setString(KeyAccountId, "A1").setString(KeyOfferId, "1").setString(KeyBuySell, "B")
            .setDouble(KeyRate, rate).setInt(KeyAmount, 10000).setString(KeyTimeInForce, "GTC")
            .setDouble(KeyRateStop, rate - 0.0050);
        const RequestResult res = b.run(r);
        QVERIFY2(res.ok, qPrintable(res.error));
        // The rate is not reached yet, so there is no trade: only the entry order, its waiting
        // stop and a message.
        QCOMPARE(describe(res.events), QByteArray("+order +order +message"));
        const OrderState entry = *res.events.first().order();
        QCOMPARE(entry.contingencyType, 3);
        // The entry order already carries the id its trade will have. Stops and limits can
        // therefore name that trade before it exists.
        QVERIFY(!entry.tradeId.isEmpty());
        QCOMPARE(entry.stop, rate - 0.0050);
        const OrderState stop = *res.events.at(1).order();
        // A waiting stop names the entry order as its primary and shares its contingency id; it is
        // not working until that order fills, or it could act without a position.
        QCOMPARE(stop.primaryId, entry.orderId);
        QCOMPARE(stop.contingentOrderId, entry.contingentOrderId);
        QCOMPARE(stop.contingencyType, 3);
        QVERIFY(!stop.workingIndicator);

        // The entry order's limit in pips, as the entry-order dialogs attach it (peg "O" + key 19).
        SimRequest limit = request("CreateOrder");
        limit.setString(KeyOrderType, "L").setString(KeySymbol, "EUR/USD").setString(KeyAccountId, "A1")
            .setString(KeyTradeId, entry.tradeId).setString(KeyBuySell, "S").setInt(KeyAmount, 10000)
            .setString(KeyPegType, "O").setDouble(KeyPegOffset, 40);
        const RequestResult lres = b.run(limit);
        QVERIFY2(lres.ok, qPrintable(lres.error));
        QCOMPARE(b->orders().size(), 3);

        QVERIFY(runUntil(b, [&] { return !b->trades().isEmpty(); }));
        const TradeState t = b->trades().first();
        QCOMPARE(t.tradeId, entry.tradeId);
        // A tick can jump past the entry rate, so a buy stop fills at its rate or higher.
        QVERIFY(t.openRate >= rate);
        QCOMPARE(t.stop, rate - 0.0050);
        // The stop was given as a rate and stays where it was, while the pegged limit follows the
        // fill: an order at 1.10030 filled at 1.10040 gets its limit at 1.10440.
        QCOMPARE(t.limit, std::round((t.openRate + 0.0040) * 1e5) / 1e5); // the peg is measured from the fill
        for (const OrderState &o : b->orders()) {
            QCOMPARE(o.tradeId, t.tradeId);
            // After the fill the attached orders stand on their own: working, tied to the trade
            // and without a primary order.
            QVERIFY(o.workingIndicator);
            QVERIFY(o.primaryId.isEmpty());
        }
    }

    void stopClosesPosition()
    {
        Broker b;
        b.loginDemo();
        QVERIFY(b.run(marketOrder("B", 1000)).ok);
        const TradeState t = b->trades().first();
        double bid = 0, ask = 0;
        b->quote("EUR/USD", &bid, &ask);
        // One pip below the bid is close enough for the simulated price to reach it within the
        // default six hours.
        const double stopRate = std::round((bid - 0.0001) * 1e5) / 1e5;
        QVERIFY(b.run(stopLimitOnTrade("S", t.tradeId, "S", 1000, stopRate)).ok);
        QCOMPARE(b->trades().first().stop, stopRate);
        QVERIFY(runUntil(b, [&] { return b->trades().isEmpty(); }));
        const ClosedTradeState c = b->closedTrades().first();
        // A sell stop closes at the bid of the tick that reached it, which may lie below the stop
        // rate, so equality would be too strict.
        QVERIFY(c.closeRate <= stopRate);
        // The stop is used up by its own execution and must not outlive the position.
        QVERIFY(b->orders().isEmpty());
        QVERIFY(b->messages().last().subject == "Stop hit");
    }

    void trailingStopFollowsMarket()
    {
        Broker b;
        b.loginDemo();
        QVERIFY(b.run(marketOrder("B", 1000)).ok);
        const TradeState t = b->trades().first();
        double bid = 0, ask = 0;
        b->quote("EUR/USD", &bid, &ask);
        SimRequest r = stopLimitOnTrade("S", t.tradeId, "S", 1000, bid - 0.0100);
        // A trail step turns the plain stop into type "ST". Step 1 follows the price continuously;
        // larger steps have a lower bound.
        r.setInt(KeyTrailStep, 1);
        const RequestResult res = b.run(r);
        QVERIFY2(res.ok, qPrintable(res.error));
        const OrderState stop = b->orders().first();
        QCOMPARE(stop.type, QByteArray("ST"));
        QCOMPARE(stop.trailStep, 1);
        // Dynamic: the distance to the best bid since never grows.
        double best = bid;
        // 2000 ticks are 500 seconds of market time. If the bid goes from 1.10000 to 1.10050 and
        // back, the best stays 1.10050 and the stop moves from 1.09000 to 1.09050, then holds.
        for (int i = 0; i < 2000; ++i) {
            b.advance(250);
            b->quote("EUR/USD", &bid, &ask);
            best = std::max(best, bid);
            // Once the stop is hit there is no order left to measure.
            if (b->orders().isEmpty())
                break;
            const OrderState now = b->orders().first();
            QVERIFY(std::fabs((best - now.rate) - 0.0100) < 1e-7);
        }
        // Out-of-bounds fixed steps are refused.
        SimRequest bad = request("EditOrder");
        if (!b->orders().isEmpty()) {
            bad.setString(KeyOrderId, b->orders().first().orderId).setString(KeyAccountId, "A1").setInt(KeyTrailStep, 5);
            const RequestResult e = b.run(bad);
            QVERIFY(!e.ok);
            // A step of 5 is refused with a text that names the bound of 10; a step of 15 is
            // accepted in stopOfPositionEditedAndDeleted.
            QVERIFY(e.error.contains(QStringLiteral("10")));
        }
    }

    void editAndDeleteOrders()
    {
        Broker b;
        b.loginDemo();
        double bid = 0, ask = 0;
        b->quote("EUR/USD", &bid, &ask);
        SimRequest r = request("CreateOrder");
        r.setString(KeyOrderType, "LE").setString(KeyAccountId, "A1").setString(KeyOfferId, "1").setString(KeyBuySell, "B")
            .setDouble(KeyRate, ask - 0.0100).setInt(KeyAmount, 3000);
        const RequestResult res = b.run(r);
        QVERIFY2(res.ok, qPrintable(res.error));
        // No time in force was sent, so an entry order gets "GTC" by default.
        QCOMPARE(b->orders().first().timeInForce, QByteArray("GTC"));

        SimRequest edit = request("EditOrder");
        edit.setString(KeyOrderId, res.orderId).setString(KeyAccountId, "A1").setDouble(KeyRate, ask - 0.0120).setInt(KeyAmount, 4000);
        const RequestResult er = b.run(edit);
        QVERIFY2(er.ok, qPrintable(er.error));
        // An edit reports no order id and must not carry response type 8, the type given to the
        // requests here that place an order.
        QVERIFY(er.orderId.isEmpty());
        QVERIFY(er.responseType != 8);
        QCOMPARE(describe(er.events), QByteArray("~order"));
        QCOMPARE(b->orders().first().rate, std::round((ask - 0.0120) * 1e5) / 1e5);
        QCOMPARE(b->orders().first().amount, 4000);

        // Moving a buy limit entry above the market is refused and changes nothing.
        SimRequest wrong = request("EditOrder");
        wrong.setString(KeyOrderId, res.orderId).setString(KeyAccountId, "A1").setDouble(KeyRate, ask + 0.0100).setInt(KeyAmount, 4000);
        QVERIFY(!b.run(wrong).ok);
        // The rate is still the one from the first edit: a refused edit is checked before anything
        // is written.
        QCOMPARE(b->orders().first().rate, std::round((ask - 0.0120) * 1e5) / 1e5);

        SimRequest del = request("DeleteOrder");
        del.setString(KeyOrderId, res.orderId).setString(KeyAccountId, "A1");
        const RequestResult dr = b.run(del);
        QVERIFY(dr.ok);
        QCOMPARE(describe(dr.events), QByteArray("-order +message"));
        QVERIFY(b->orders().isEmpty());
        // Repeating the delete shows that the order is really gone and that an unknown id is
        // refused, not ignored.
        const RequestResult again = b.run(del);
        QVERIFY(!again.ok);
        QVERIFY(again.error.contains(QStringLiteral("Unknown order")));
    }

    void goodTillDateExpires()
    {
        Broker b;
        b.loginDemo();
        double bid = 0, ask = 0;
        b->quote("EUR/USD", &bid, &ask);
        const QDateTime expiry = QDateTime::fromMSecsSinceEpoch(b.clock.nowMs() + 60000, Qt::UTC);
        SimRequest r = request("CreateOrder");
        // A sell limit 300 pips above the bid is not going to fill within a minute, so the order
        // can only leave by expiring.
        r.setString(KeyOrderType, "LE").setString(KeyAccountId, "A1").setString(KeyOfferId, "1").setString(KeyBuySell, "S")
            .setDouble(KeyRate, bid + 0.0300).setInt(KeyAmount, 1000).setString(KeyTimeInForce, "GTD")
            .setString(KeyExpireDateTime, expiry.toString(QStringLiteral("yyyyMMdd-hh:mm:ss")).toLatin1());
        const RequestResult res = b.run(r);
        QVERIFY2(res.ok, qPrintable(res.error));
        // The text format carries whole seconds and the tolerance of 1e-6 days is about 86 ms, so
        // this holds only if the clock stands on a full second when the order is made.
        QVERIFY(std::fabs(b->orders().first().expireDate - msToOle(expiry.toMSecsSinceEpoch())) < 1e-6);
        // The expiry is bracketed: 59 s after the start the order still stands, and at 60.5 s it
        // is gone.
        b.advance(59000);
        QCOMPARE(b->orders().size(), 1);
        b.advance(1500);
        QVERIFY(b->orders().isEmpty());
        QCOMPARE(b->messages().last().subject, QByteArray("Order expired"));
    }

    void subscriptionAndMargin()
    {
        Broker b;
        b.loginDemo();
        // The command is repeated in the child because the parent is only a container: one child
        // gives one result.
        SimRequest batch = request("SetSubscriptionStatus");
        SimRequest child = request("SetSubscriptionStatus");
        child.requestId = "S1";
        child.setString(KeySubscriptionStatus, "D").setString(KeyOfferId, "2");
        batch.children.append(child);
        const QVector<RequestResult> res = b->execute(batch);
        QCOMPARE(res.size(), 1);
        QVERIFY(res.first().ok);
        QCOMPARE(res.first().events.size(), 1);
        const TableEvent &e = res.first().events.first();
        QCOMPARE(e.table, int(OffersTable));
        // The mask has one bit per offer column. Unsubscribing reports the status column alone; a
        // set bid bit would announce a price that did not change.
        QVERIFY(e.changedMask & (quint64(1) << SubscriptionStatusColumn));
        QVERIFY(!(e.changedMask & (quint64(1) << BidColumn)));
        QCOMPARE(b->offers().at(1).subscriptionStatus, QByteArray("D"));
        // No price updates for it while unsubscribed; subscribing again sends the whole row.
        b.clock.advance(1000);
        // tick() hands its events back directly, so the silence of offer 2 can be checked without
        // a listener.
        for (const TableEvent &ev : b->tick())
            QVERIFY(!(ev.table == OffersTable && ev.rowId == "2"));
        SimRequest again = request("SetSubscriptionStatus");
        again.setString(KeySubscriptionStatus, "T").setString(KeyOfferId, "2");
        const RequestResult back = b.run(again);
        QVERIFY(back.ok);
        // Prices were not sent while the offer was off, so the receiver's row is out of date and
        // all columns have to be marked as changed.
        QCOMPARE(back.events.first().changedMask, AllOfferColumns);
        QCOMPARE(back.events.first().offer()->bid, b->offers().at(1).bid);
        QVERIFY(b.run(SimRequest(child)).ok); // and off again for the rest
        // An unsubscribed offer does not trade.
        const RequestResult refused = b.run(marketOrder("B", 1000, "A1", "2"));
        QVERIFY(!refused.ok);
        QVERIFY(refused.error.contains(QStringLiteral("not subscribed")));
        // A position keeps its offer subscribed.
        QVERIFY(b.run(marketOrder("B", 1000)).ok);
        SimRequest un = request("SetSubscriptionStatus");
        un.setString(KeySubscriptionStatus, "D").setString(KeyOfferId, "1");
        // Dropping the offer would leave the open position without price updates, so the request
        // is refused while the trade exists.
        QVERIFY(!b.run(un).ok);

        const RequestResult m = b.run(request("UpdateMarginRequirements"));
        QVERIFY(m.ok);
        QCOMPARE(m.responseType, int(MarginRequirementsResponse));
    }

    void refusals_data()
    {
        // A field may hold several overrides split by commas. A signed value with a decimal point
        // is an offset from the bid, so "8=+0.01" puts the stop 100 pips above it; "-1000" has no
        // point and remains a whole number.
        QTest::addColumn<QByteArray>("field");   // what to break: key=value or key=type
        QTest::addColumn<QString>("text");
        QTest::newRow("unknown account") << QByteArray("2=ZZ") << QStringLiteral("Unknown account");
        QTest::newRow("unknown offer") << QByteArray("3=99") << QStringLiteral("Unknown offer");
        QTest::newRow("not a multiple") << QByteArray("6=1500") << QStringLiteral("multiple of the base unit 1,000");
        QTest::newRow("negative amount") << QByteArray("6=-1000") << QStringLiteral("positive multiple");
        // Sixty million units would also exceed the margin, so the expected text shows that the
        // size limit is tested first.
        QTest::newRow("too large") << QByteArray("6=60000000") << QStringLiteral("above the maximum");
        // Five million units at a price of 1.1 and 50:1 need 110,000 USD, more than the 50,000 on
        // the account.
        QTest::newRow("margin") << QByteArray("6=5000000") << QStringLiteral("Not enough usable margin");
        QTest::newRow("stop above buy") << QByteArray("8=+0.01") << QStringLiteral("wrong side");
        QTest::newRow("limit below buy") << QByteArray("9=-0.01") << QStringLiteral("wrong side");
        QTest::newRow("NaN stop") << QByteArray("8=nan") << QStringLiteral("not a finite number");
        QTest::newRow("infinite amount") << QByteArray("6=inf") << QStringLiteral("not a finite number");
        QTest::newRow("unknown key") << QByteArray("57=x") << QStringLiteral("Parameter 57");
        QTest::newRow("amount as text") << QByteArray("6=text") << QStringLiteral("must be a number");
        QTest::newRow("side") << QByteArray("5=X") << QStringLiteral("side");
        QTest::newRow("order type") << QByteArray("22=ZZ") << QStringLiteral("Unknown order type");
        QTest::newRow("time in force") << QByteArray("12=XYZ") << QStringLiteral("time in force");
        QTest::newRow("closed instrument") << QByteArray("3=4") << QStringLiteral("not tradable");
        // Account A2 also lacks the margin for 200,000 units; its own limit has to be reported
        // before that.
        QTest::newRow("account limit") << QByteArray("2=A2,6=200000") << QStringLiteral("above the maximum of 100,000");
    }

    void refusals()
    {
        QFETCH(QByteArray, field);
        QFETCH(QString, text);
        Broker b;
        b.loginDemo();
        double bid = 0, ask = 0;
        b->quote("EUR/USD", &bid, &ask);
        QHash<int, SimValue> values;
        // These five form a valid market buy. Each row then replaces or adds a value, so the
        // refusal can be put down to that one change.
        values.insert(KeyAccountId, SimValue::fromString("A1"));
        values.insert(KeyOfferId, SimValue::fromString("1"));
        values.insert(KeyBuySell, SimValue::fromString("B"));
        values.insert(KeyAmount, SimValue::fromInt(1000));
        values.insert(KeyOrderType, SimValue::fromString("OM"));
        for (const QByteArray &part : field.split(',')) {
            const int key = part.left(part.indexOf('=')).toInt();
            const QByteArray v = part.mid(part.indexOf('=') + 1);
            // The order of these tests matters: "nan" and "inf" must be caught before the number
            // branches, and the price offset before the amount.
            if (v == "nan")
                values.insert(key, SimValue::fromDouble(std::nan("")));
            else if (v == "inf")
                values.insert(key, SimValue::fromDouble(INFINITY));
            else if (v.startsWith('+') || (v.startsWith('-') && v.contains('.')))
                values.insert(key, SimValue::fromDouble(bid + v.toDouble()));
            else if (key == KeyAmount && v != "text")
                values.insert(key, SimValue::fromInt(v.toInt()));
            else
                values.insert(key, SimValue::fromString(v));
        }
        SimRequest r = request("CreateOrder");
        // A QHash has no fixed order, so the parameters reach the broker in varying sequence and
        // the answer must not depend on it.
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            r.params.append({it.key(), it.value()});
        const QVector<TableEvent> before;
        const RequestResult res = b.run(r);
        QVERIFY(!res.ok);
        QVERIFY2(res.error.contains(text), qPrintable(res.error));
        // A refusal is all or nothing: no events, no rows and an untouched balance.
        QVERIFY(res.events.isEmpty());
        QVERIFY(b->trades().isEmpty());
        QVERIFY(b->orders().isEmpty());
        QCOMPARE(b->accounts().first().balance, 50000.0);
    }

    void malformedRequests()
    {
        Broker b;
        b.loginDemo();
        // A request without any parameters has no command either and must be answered with a text.
        SimRequest none;
        QVERIFY(b.run(none).error.contains(QStringLiteral("no command")));
        QVERIFY(b.run(request("Explode")).error.contains(QStringLiteral("Unknown command")));
        SimRequest missing = request("CreateOrder");
        missing.setString(KeyOrderType, "OM").setString(KeyAccountId, "A1");
        const RequestResult noOffer = b.run(missing);
        // The text names the missing parameter together with its key number.
        QVERIFY2(noOffer.error.contains(QStringLiteral("no offer (key 3)")), qPrintable(noOffer.error));
        // Stop or limit on a trade with the wrong side.
        QVERIFY(b.run(marketOrder("S", 1000)).ok);
        const TradeState t = b->trades().first();
        double bid = 0, ask = 0;
        b->quote("EUR/USD", &bid, &ask);
        // The limit of a sell takes profit below the market, so a buy rate 100 pips above the ask
        // is on the wrong side.
        const RequestResult wrong = b.run(stopLimitOnTrade("L", t.tradeId, "B", 1000, ask + 0.01));
        QVERIFY(!wrong.ok);
        QVERIFY(wrong.error.contains(QStringLiteral("wrong side")));
        QVERIFY(!b.run(stopLimitOnTrade("S", "nope", "B", 1000, ask + 0.01)).ok);
        // Every executed map was kept.
        QCOMPARE(b->recordedRequests().size(), 6);
        QCOMPARE(b->recordedRequests().at(1).command(), QByteArray("Explode"));
    }

    void sellSideWithPipPegs()
    {
        // A basket sell: stop offset +stop, limit offset -limit.
        Broker b;
        b.loginDemo();
        double bid = 0, ask = 0;
        b->quote("USD/JPY", &bid, &ask);
        SimRequest r = marketOrder("S", 2000, "A1", "2");
        // For a sell the signs turn round and "M" measures from the ask. With a pip of 0.01 and
        // quotes of 150.000/150.010, the stop is 150.010 + 0.25 = 150.260 and the limit 150.000 -
        // 0.40 = 149.600.
        r.setString(KeyPegTypeStop, "M").setDouble(KeyPegOffsetStop, 25).setString(KeyPegTypeLimit, "O").setDouble(KeyPegOffsetLimit, -40);
        const RequestResult res = b.run(r);
        QVERIFY2(res.ok, qPrintable(res.error));
        const TradeState t = b->trades().first();
        QCOMPARE(t.openRate, bid);
        QCOMPARE(t.stop, std::round((ask + 0.25) * 1e3) / 1e3);
        QCOMPARE(t.limit, std::round((bid - 0.40) * 1e3) / 1e3);
        // Zero offsets mean no stop and no limit.
        SimRequest plain = marketOrder("S", 2000, "A1", "2");
        plain.setString(KeyPegTypeStop, "M").setDouble(KeyPegOffsetStop, 0).setString(KeyPegTypeLimit, "O").setDouble(KeyPegOffsetLimit, 0);
        QVERIFY(b.run(plain).ok);
        // Still the two orders of the first trade, so the zero offsets attached nothing.
        QCOMPARE(b->orders().size(), 2);
        // Offsets of the wrong sign put the stop on the wrong side.
        SimRequest wrong = marketOrder("S", 2000, "A1", "2");
        // -25 would put the stop below the market, where a sell's stop would be hit at once.
        wrong.setString(KeyPegTypeStop, "M").setDouble(KeyPegOffsetStop, -25).setString(KeyPegTypeLimit, "O").setDouble(KeyPegOffsetLimit, 0);
        QVERIFY(b.run(wrong).error.contains(QStringLiteral("wrong side")));
    }

    void limitEntrySellAndLimitHit()
    {
        Broker b;
        b.loginDemo();
        double bid = 0, ask = 0;
        b->quote("EUR/USD", &bid, &ask);
        // Two pips above the bid: a sell limit must wait for a better price, and this one is soon
        // reached.
        const double rate = std::round((bid + 0.0002) * 1e5) / 1e5;
        SimRequest r = request("CreateOrder");
        r.setString(KeyOrderType, "LE").setString(KeyAccountId, "A1").setString(KeyOfferId, "1").setString(KeyBuySell, "S")
            .setDouble(KeyRate, rate).setInt(KeyAmount, 1000).setDouble(KeyRateLimit, rate - 0.0003);
        QVERIFY2(b.run(r).ok, "sell limit entry");
        QVERIFY(runUntil(b, [&] { return !b->trades().isEmpty(); }));
        const TradeState t = b->trades().first();
        // A limit entry fills at its rate or better, which for a sell means higher.
        QVERIFY(t.openRate >= rate);
        QCOMPARE(t.limit, rate - 0.0003);
        // The price has to come back three pips below the entry and may wander off first, hence 48
        // hours in place of the default six.
        QVERIFY(runUntil(b, [&] { return b->trades().isEmpty(); }, 48 * 3600 * 1000));
        const ClosedTradeState c = b->closedTrades().first();
        QVERIFY(c.closeRate <= rate - 0.0003);
        // The trade opened at the entry rate or above and closed at least three pips below that
        // rate, so the profit must be positive.
        QVERIFY(c.grossPl > 0);
        QCOMPARE(b->messages().last().subject, QByteArray("Limit hit"));
    }

    void dayOrdersEndWithTheTradingDay()
    {
        Broker b;
        b.loginDemo();
        double bid = 0, ask = 0;
        b->quote("EUR/USD", &bid, &ask);
        SimRequest r = request("CreateOrder");
        r.setString(KeyOrderType, "LE").setString(KeyAccountId, "A1").setString(KeyOfferId, "1").setString(KeyBuySell, "B")
            .setDouble(KeyRate, ask - 0.0500).setInt(KeyAmount, 1000).setString(KeyTimeInForce, "DAY");
        QVERIFY(b.run(r).ok);
        // 14:00 UTC; the trading day ends at 21:00 UTC (17:00 New York, daylight saving).
        b.advance(6 * 3600 * 1000 + 59 * 60 * 1000);
        QCOMPARE(b->orders().size(), 1);
        b.advance(2 * 60 * 1000);
        QVERIFY(b->orders().isEmpty());
        // Entry orders refuse IOC.
        SimRequest ioc = r;
        // The value is replaced in place, which works because time in force was the last parameter
        // set above. A parameter added after it would be overwritten instead.
        ioc.params.last().value = SimValue::fromString("IOC");
        QVERIFY(b.run(ioc).error.contains(QStringLiteral("not allowed")));
        // GTD needs a readable expiry.
        SimRequest gtd = r;
        gtd.params.last().value = SimValue::fromString("GTD");
        gtd.setString(KeyExpireDateTime, "tomorrow");
        QVERIFY(b.run(gtd).error.contains(QStringLiteral("yyyyMMdd-hh:mm:ss")));
    }

    void marginCallClosesPositions()
    {
        Broker b;
        b.loginDemo();
        double bid = 0, ask = 0;
        b->quote("EUR/USD", &bid, &ask);
        // Account A2: 1,000 USD at 2 % margin. 45,000 units need about 972 USD.
        QVERIFY(b.run(marketOrder("B", 45000, "A2")).ok);
        const AccountState a = where(b->accounts(), [](const AccountState &x) { return x.accountId == "A2"; }).first();
        // 1000 less about 972 leaves some 28 USD, so a small move against the position is enough
        // to bring on the margin call.
        QVERIFY(a.usableMargin < 40);
        QVERIFY(a.marginCallFlag == "W" || a.marginCallFlag == "Y");
        // No close request is sent: the positions can only go because the engine closes them when
        // the margin runs out.
        QVERIFY(runUntil(b, [&] { return b->trades().isEmpty(); }, 48 * 3600 * 1000));
        QVERIFY(!where(b->messages(), [](const MessageState &m) { return m.subject == "Margin call"; }).isEmpty());
        const AccountState after = where(b->accounts(), [](const AccountState &x) { return x.accountId == "A2"; }).first();
        // The forced close books its loss like any other and releases the whole margin.
        QVERIFY(after.balance < 1000);
        QCOMPARE(after.usedMargin, 0.0);
    }

    void requestsRefusedWhileSessionIsLost()
    {
        Broker b;
        b.loginDemo();
        b->loseSession(true, 50);
        QCOMPARE(b.run(marketOrder("B", 1000)).error, QStringLiteral("The session is not connected."));
        // The macro runs its expression again on each poll, so this sends a new order every time
        // until the session is back. More than one may fill, so trades must not be counted here.
        QTRY_VERIFY(b.run(marketOrder("B", 1000)).ok);
    }

    void stopOfPositionEditedAndDeleted()
    {
        Broker b;
        b.loginDemo();
        QVERIFY(b.run(marketOrder("B", 2000)).ok);
        const TradeState t = b->trades().first();
        double bid = 0, ask = 0;
        b->quote("EUR/USD", &bid, &ask);
        // As the position stop dialog sends it: 22 S, 38 instrument, 2, 4, 5, 6, 7, 11.
        SimRequest create = request("CreateOrder");
        create.setString(KeyOrderType, "S").setString(KeySymbol, "EUR/USD").setString(KeyAccountId, "A1")
            .setString(KeyTradeId, t.tradeId).setString(KeyBuySell, "S").setInt(KeyAmount, 2000)
            .setDouble(KeyRate, bid - 0.0040).setInt(KeyTrailStep, 0);
        const RequestResult cr = b.run(create);
        QVERIFY2(cr.ok, qPrintable(cr.error));
        QCOMPARE(cr.responseType, 8);
        // A stop on an open position changes the order and the trade that shows its rate, without
        // a message.
        QCOMPARE(describe(cr.events), QByteArray("+order ~trade"));
        // A second stop for the same position is refused.
        QVERIFY(b.run(create).error.contains(QStringLiteral("already has a stop")));

        SimRequest edit = request("EditOrder");
        // The edit changes rate and trailing together. The step of 15 turns the type from "S" to
        // "ST" while the order keeps its id.
        edit.setString(KeyOrderId, cr.orderId).setString(KeyAccountId, "A1").setDouble(KeyRate, bid - 0.0060).setInt(KeyTrailStep, 15);
        const RequestResult er = b.run(edit);
        QVERIFY2(er.ok, qPrintable(er.error));
        QCOMPARE(describe(er.events), QByteArray("~order ~trade"));
        QCOMPARE(b->orders().first().type, QByteArray("ST"));
        QCOMPARE(b->orders().first().trailStep, 15);
        QCOMPARE(b->trades().first().stop, std::round((bid - 0.0060) * 1e5) / 1e5);

        SimRequest del = request("DeleteOrder");
        del.setString(KeyOrderId, cr.orderId).setString(KeyAccountId, "A1");
        const RequestResult dr = b.run(del);
        QVERIFY(dr.ok);
        QCOMPARE(describe(dr.events), QByteArray("-order ~trade +message"));
        // Deleting the order must also clear the trade's stop; zero stands for no stop.
        QCOMPARE(b->trades().first().stop, 0.0);
    }

    void entryStopMovedInPips()
    {
        Broker b;
        b.loginDemo();
        double bid = 0, ask = 0;
        b->quote("EUR/USD", &bid, &ask);
        const double rate = std::round((bid - 0.0100) * 1e5) / 1e5;
        SimRequest r = request("CreateOrder");
        r.setString(KeyOrderType, "SE").setString(KeyAccountId, "A1").setString(KeyOfferId, "1").setString(KeyBuySell, "S")
            .setDouble(KeyRate, rate).setInt(KeyAmount, 1000);
        const RequestResult res = b.run(r);
        QVERIFY(res.ok);
        const OrderState entry = b->orders().first();
        // The entry-order stop dialog in pips mode: a sell's stop 20 pips away is sent as +20.
        SimRequest stop = request("CreateOrder");
        stop.setString(KeyOrderType, "S").setString(KeySymbol, "EUR/USD").setString(KeyAccountId, "A1")
            .setString(KeyTradeId, entry.tradeId).setString(KeyBuySell, "B").setInt(KeyAmount, 1000)
            .setString(KeyPegType, "O").setDouble(KeyPegOffset, 20).setInt(KeyTrailStep, 0);
        const RequestResult sr = b.run(stop);
        QVERIFY2(sr.ok, qPrintable(sr.error));
        OrderState s = *sr.events.first().order();
        QCOMPARE(s.primaryId, entry.orderId);
        QCOMPARE(s.pegType, QByteArray("O"));
        QCOMPARE(s.pegOffset, 20.0);
        QCOMPARE(s.rate, std::round((rate + 0.0020) * 1e5) / 1e5);
        QCOMPARE(b->orders().first().stop, s.rate); // the entry order shows its stop
        // Moving the entry order moves the pegged stop with it.
        SimRequest move = request("EditOrder");
        // Ten pips down takes both along: from 1.09000 and 1.09200 to 1.08900 and 1.09100. A fixed
        // stop rate would leave the distance at 30 pips.
        move.setString(KeyOrderId, entry.orderId).setString(KeyAccountId, "A1").setDouble(KeyRate, rate - 0.0010).setInt(KeyAmount, 1000);
        QVERIFY(b.run(move).ok);
        // The stop is looked up by its id, so the check does not depend on the order of the rows.
        for (const OrderState &o : b->orders())
            if (o.orderId == s.orderId)
                QCOMPARE(o.rate, std::round((rate - 0.0010 + 0.0020) * 1e5) / 1e5);
        // A stop below a sell entry is on the wrong side.
        SimRequest wrong = request("EditOrder");
        wrong.setString(KeyOrderId, s.orderId).setString(KeyAccountId, "A1").setString(KeyPegType, "O").setDouble(KeyPegOffset, -20);
        QVERIFY(b.run(wrong).error.contains(QStringLiteral("wrong side")));
        // Deleting the entry order takes its stop along.
        SimRequest del = request("DeleteOrder");
        del.setString(KeyOrderId, entry.orderId).setString(KeyAccountId, "A1");
        // Two orders are removed with a single message: the stop cannot remain once the order it
        // waits for is gone.
        QCOMPARE(describe(b.run(del).events), QByteArray("-order -order +message"));
        QVERIFY(b->orders().isEmpty());
    }

    void rangeOrders()
    {
        Broker b;
        b.loginDemo();
        double bid = 0, ask = 0;
        b->quote("EUR/USD", &bid, &ask);
        SimRequest outside = request("CreateOrder");
        outside.setString(KeyOrderType, "OR").setString(KeyAccountId, "A1").setString(KeyOfferId, "1").setString(KeyBuySell, "B")
            .setDouble(KeyRateMin, ask + 0.0010).setDouble(KeyRateMax, ask + 0.0020).setInt(KeyAmount, 1000);
        // A range order fills at once or is refused. With the ask at 1.10010 the range 1.10110 to
        // 1.10210 misses it, while 1.09960 to 1.10060 below contains it.
        QVERIFY(b.run(outside).error.contains(QStringLiteral("outside the range")));
        SimRequest inside = request("CreateOrder");
        inside.setString(KeyOrderType, "OR").setString(KeyAccountId, "A1").setString(KeyOfferId, "1").setString(KeyBuySell, "B")
            .setDouble(KeyRateMin, ask - 0.0005).setDouble(KeyRateMax, ask + 0.0005).setInt(KeyAmount, 1000);
        QVERIFY(b.run(inside).ok);
        const TradeState t = b->trades().first();
        SimRequest close = request("CreateOrder");
        close.setString(KeyOrderType, "CR").setString(KeyAccountId, "A1").setString(KeyOfferId, "1").setString(KeyTradeId, t.tradeId)
            .setString(KeyBuySell, "S").setInt(KeyAmount, 1000).setDouble(KeyRateMin, bid - 0.0005).setDouble(KeyRateMax, bid + 0.0005);
        QVERIFY(b.run(close).ok);
        QVERIFY(b->trades().isEmpty());
    }

    void randomRequestsKeepTheBooksConsistent()
    {
        // Random, often malformed maps mixed with ticks: every answer is a success or a refusal
        // with a text, and the tables stay consistent with each other.
        Broker b;
        b.loginDemo();
        // The fixed seed makes the sequence the same on each run, so a failure can be repeated.
        QRandomGenerator rng(4242);
        // Repeated entries act as weights: three of the eight picks create orders, which supplies
        // the edits and deletes with something to work on.
        const QList<QByteArray> commands = {"CreateOrder", "CreateOrder", "CreateOrder", "EditOrder", "DeleteOrder",
                                            "SetSubscriptionStatus", "UpdateMarginRequirements", "Nope"};
        const QList<QByteArray> types = {"OM", "OR", "LE", "SE", "S", "L", "C", "CR", "CM", "ST", ""};
        const QList<int> keys = {2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 14, 15, 16, 17, 18, 19, 20, 21, 23, 24, 26, 38, 82};
        auto pick = [&](const auto &list) { return list.at(rng.bounded(list.size())); };
        // Returns text that suits the key, mostly valid and sometimes not: one account in ten is
        // the unknown A9. Trade and order ids are taken from the live tables, so that many
        // requests hit rows that exist.
        auto someId = [&](int key) -> QByteArray {
            const QVector<TradeState> trades = b->trades();
            const QVector<OrderState> orders = b->orders();
            switch (key) {
            case KeyAccountId: return rng.bounded(10) ? QByteArray(rng.bounded(2) ? "A1" : "A2") : QByteArray("A9");
            case KeyOfferId: return QByteArray::number(rng.bounded(1, 6));
            case KeySymbol: return rng.bounded(2) ? QByteArray("EUR/USD") : QByteArray("XAU/USD");
            case KeyTradeId: return trades.isEmpty() ? QByteArray("1") : trades.at(rng.bounded(trades.size())).tradeId;
            case KeyOrderId: return orders.isEmpty() ? QByteArray("1") : orders.at(rng.bounded(orders.size())).orderId;
            case KeyBuySell: return rng.bounded(2) ? "B" : "S";
            case KeyTimeInForce: return pick(QList<QByteArray>{"GTC", "IOC", "FOK", "DAY", "GTD", "x"});
            case KeyPegType: case KeyPegTypeStop: case KeyPegTypeLimit: return rng.bounded(2) ? "O" : "M";
            case KeyNetQuantity: return "Y";
            case KeySubscriptionStatus: return pick(QList<QByteArray>{"T", "D", "V", "Q"});
            default: return "junk";
            }
        };
        int ok = 0;
        for (int i = 0; i < 1500; ++i) {
            SimRequest r = request(pick(commands));
            r.requestId = QByteArray::number(i);
            if (r.command() == "CreateOrder")
                r.setString(KeyOrderType, pick(types));
            // A plausible core of parameters, then a few random ones; one request in four is
            // also mangled (NaN, infinities, wrong types, unknown keys).
            const bool mangle = rng.bounded(4) == 0;
            // find() gives null when the key is absent, so the other commands end up with an empty
            // type.
            const QByteArray type = r.find(KeyOrderType) ? r.find(KeyOrderType)->text : QByteArray();
            QList<int> chosen;
            if (r.command() == "EditOrder")
                chosen = {KeyOrderId, KeyAccountId, KeyRate, KeyAmount};
            else if (r.command() == "DeleteOrder")
                chosen = {KeyOrderId, KeyAccountId};
            else if (r.command() == "SetSubscriptionStatus")
                chosen = {KeySubscriptionStatus, KeyOfferId};
            else if (type == "OM" || type == "OR")
                chosen = {KeyAccountId, KeyOfferId, KeyBuySell, KeyAmount, KeyRateMin, KeyRateMax};
            else if (type == "LE" || type == "SE")
                chosen = {KeyAccountId, KeyOfferId, KeyBuySell, KeyRate, KeyAmount};
            else if (type == "S" || type == "L")
                chosen = {KeyAccountId, KeySymbol, KeyTradeId, KeyBuySell, KeyAmount, KeyRate};
            else if (!type.isEmpty())
                chosen = {KeyAccountId, KeyOfferId, KeyTradeId, KeyBuySell, KeyAmount, KeyRate, KeyRateMin, KeyRateMax};
            // A market order that is not mangled loses its range keys, which raises the share of
            // orders that fill.
            if (type == "OM" && !mangle)
                chosen = {KeyAccountId, KeyOfferId, KeyBuySell, KeyAmount};
            // The upper bound is exclusive: zero, one or two extra keys.
            const int extra = rng.bounded(0, 3);
            for (int k = 0; k < extra; ++k)
                chosen.append(pick(keys));
            if (mangle && rng.bounded(3) == 0)
                chosen.append(99);
            for (const int key : qAsConst(chosen)) {
                // One parameter in twelve is left out, so missing keys are covered in well-formed
                // requests too.
                if (rng.bounded(12) == 0)
                    continue;
                // Kind 9 matches none of the cases below, so requests that are not mangled get
                // finite numbers of the right type. Mangled ones draw 0 to 3, where 0 and in
                // places 1 give a bad value.
                const int kind = mangle ? rng.bounded(4) : 9;
                double bid = 0, ask = 0;
                b->quote("EUR/USD", &bid, &ask);
                if (key == KeyAmount)
                    r.setInt(key, kind == 0 ? -1000 : 1000 * rng.bounded(1, 40));
                else if (key == KeyTrailStep)
                    r.setInt(key, rng.bounded(-1, 40));
                else if (key == 7 || key == 8 || key == 9 || key == 23 || key == 24)
                    r.setDouble(key, kind == 0 ? std::nan("") : kind == 1 ? -INFINITY : bid + (rng.generateDouble() - 0.5) * 0.02);
                else if (key == 15 || key == 16 || key == 19)
                    r.setDouble(key, kind == 0 ? INFINITY : std::round((rng.generateDouble() - 0.5) * 100));
                else if (kind == 0)
                    r.setDouble(key, 1.5); // wrong type
                else
                    r.setString(key, someId(key));
            }
            const RequestResult res = b.run(r);
            // A refusal without a text counts as a failure, whatever the request looked like.
            QVERIFY(res.ok || !res.error.isEmpty());
            ok += res.ok;
            // Five seconds after every tenth request, 750 in all, let orders fill and stops
            // trigger between the requests.
            if (i % 10 == 0)
                b.advance(5000);
        }
        // Guards against an empty pass: if almost all requests were refused, the checks below
        // would have little to examine.
        QVERIFY2(ok > 100, QByteArray::number(ok));

        const QVector<TradeState> trades = b->trades();
        const QVector<OrderState> orders = b->orders();
        QHash<QByteArray, TradeState> tradeById;
        for (const TradeState &t : trades) {
            tradeById.insert(t.tradeId, t);
            QVERIFY(std::isfinite(t.openRate) && std::isfinite(t.grossPl) && std::isfinite(t.usedMargin));
        }
        QHash<QByteArray, OrderState> orderById;
        // All orders are indexed before the checks begin, because an attached order may come
        // before its primary in the table.
        for (const OrderState &o : orders)
            orderById.insert(o.orderId, o);
        for (const OrderState &o : orders) {
            QVERIFY(std::isfinite(o.rate) && o.rate > 0);
            if (!o.primaryId.isEmpty()) {
                // An order that still waits must have a living entry order as its primary; one
                // left behind after a delete would fail here.
                QVERIFY(orderById.contains(o.primaryId));
                QVERIFY(orderById.value(o.primaryId).type == "LE" || orderById.value(o.primaryId).type == "SE");
            } else if (o.type == "S" || o.type == "ST" || o.type == "L") {
                QVERIFY2(tradeById.contains(o.tradeId), o.orderId.constData());
                const TradeState t = tradeById.value(o.tradeId);
                // An order on a position and the trade row hold the same rate twice, and both
                // copies must match.
                QCOMPARE(o.type == "L" ? t.limit : t.stop, o.rate);
            } else {
                // What is left must be entry orders: market and range orders fill or are refused
                // and never stay in the table.
                QVERIFY(o.type == "LE" || o.type == "SE");
            }
        }
        for (const AccountState &a : b->accounts()) {
            double gross = 0, used = 0;
            for (const TradeState &t : trades)
                if (t.accountId == a.accountId) {
                    gross += t.grossPl;
                    used += t.usedMargin;
                }
            // Account figures are compared with the sum over the account's trades; two cents allow
            // for rounding.
            QVERIFY(std::fabs(a.grossPl - gross) < 0.02);
            QVERIFY(std::fabs(a.usedMargin - used) < 0.02);
            QVERIFY(std::fabs(a.equity - (a.balance + a.grossPl)) < 0.02);
            QVERIFY(std::isfinite(a.balance));
        }
        // Every closed trade's P/L went into the balance.
        double closedSum = 0;
        for (const ClosedTradeState &c : b->closedTrades())
            if (c.accountId == "A1")
                closedSum += c.grossPl;
        const AccountState a1 = where(b->accounts(), [](const AccountState &x) { return x.accountId == "A1"; }).first();
        // The balance changes only by booked closes here, so the start of 50,000 plus the sum of
        // A1's closed profits must give it.
        QVERIFY(std::fabs(a1.balance - (50000 + closedSum)) < 0.05);
    }

    void changePasswordRequest()
    {
        Broker b;
        b.loginDemo();
        SimRequest r = request("ChangePassword");
        // The request names no user: it applies to the one logged in. The umlaut checks that the
        // password is kept as UTF-8 bytes and compared the same way at login.
        r.setString(KeyNewPassword, QStringLiteral("neu-Pässwort").toUtf8());
        QVERIFY(b.run(r).ok);
        b->logout();
        // The old password has to stop working, not merely the new one start to.
        QVERIFY(!b->login("demo", "pw", "Demo").ok);
        QVERIFY(b->login("demo", QStringLiteral("neu-Pässwort").toUtf8(), "Demo").ok);
        SimRequest empty = request("ChangePassword");
        empty.setString(KeyNewPassword, "");
        // An empty password is refused even though the session is logged in and the key is
        // present.
        QVERIFY(!b.run(empty).ok);
    }
};

VANTOREL_TEST_CLASS(tst_SimTrading)
#include "tst_SimTrading.moc"

/*
 * Checks the commands that close positions, delete orders and move stops and limits by reading the
 * requests a simulated broker records. A test opens positions through the fixture, notes how many
 * requests there are, calls the trade manager and compares the next request key by key; many then
 * wait until the local tables show the effect. The count has to be taken after the set-up and
 * before the command, because opening a position is a request too. To show that a command sent
 * nothing, nothingSentSince sends an order of its own, so it comes last in a test.
 */
#include "common/TestMain.h"

#include "TradingFixture.h"

#include "session/StoredPassword.h"
#include "tables/TradingCommandActions.h"

#include <cmath>

using namespace tradingtest;
using haverlund::brokerconnect::setSessionPassphrase;
using hvdata::trading::Buy;
using hvdata::trading::Sell;

namespace {

// Waits for `count` more executed requests than `before` and returns the newest.
simbroker::SimRequest nextRecorded(Fixture &f, int before, int count = 1)
{
    // On a timeout an empty request is returned, so the caller's comparison of keys or values
    // fails and the test stops there.
    if (!QTest::qWaitFor([&] { return f.broker->recordedRequests().size() >= before + count; }, kWait))
        return simbroker::SimRequest();
    return f.broker->recordedRequests().last();
}

// Proves that nothing was sent since `before` without waiting out a time: requests reach the
// broker in the order sent, so a later marker order must be the first it sees.
bool nothingSentSince(Fixture &f, int before)
{
    // Some tests switch the request factory off, and the marker itself could not be created
    // without it.
    f.session->noFactory = false;
    const QByteArray marker = f.requests->createTrueMarketOrder("1", "T100", 10000, hvdata::trading::Buy);
    if (marker.isEmpty())
        return false;
    if (!QTest::qWaitFor([&] { return f.broker->recordedRequests().size() > before; }, kWait))
        return false;
    // The count taken earlier doubles as the index of the first request after it. With 7 requests
    // before, the marker must be at index 7; anything the command had sent would sit there
    // instead. The marker opens a real position in the simulation, so the tables are no longer as
    // the test left them.
    return f.broker->recordedRequests().at(before).requestId == marker;
}

// One leg of a net close. It is told apart by account, offer and side alone, since the legs carry
// no amount.
struct Child {
    QByteArray account, offer, side;
    bool operator==(const Child &o) const { return account == o.account && offer == o.offer && side == o.side; }
};

// Reduces a batch to its legs and checks their form on the way. The comparison of keys is ordered,
// and it also proves that keys 4 and 6, which hold the trade id and the amount in a single close,
// are absent. A leg of another form becomes an entry that matches no expected one, so the caller's
// comparison fails and prints it.
QList<Child> childrenOf(const simbroker::SimRequest &batch)
{
    QList<Child> result;
    for (const simbroker::SimRequest &c : batch.children) {
        if (keysOf(c) != QList<int>({1, 21, 22, 2, 3, 5}) || textOf(c, 1) != "CreateOrder" || textOf(c, 21) != "Y"
            || textOf(c, 22) != "CM")
            result << Child{"<malformed>", {}, {}};
        else
            result << Child{textOf(c, 2), textOf(c, 3), textOf(c, 5)};
    }
    return result;
}

} // namespace

class tst_TradeManager : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and each data row, so a passphrase set in one
    // cannot carry over into the next.
    void init() { setSessionPassphrase(QString()); }

    // A net close sends one leg per account, offer and side, not one per trade. Offer 1 has four
    // trades here, but the two buys of T100 share a leg, which leaves three.
    void netCloseGroupsByAccountOfferAndSide()
    {
        Fixture f;
        QVERIFY(f.login());
        QVERIFY(!f.open("1", "T100", 10000, Buy).isEmpty());
        QVERIFY(!f.open("1", "T100", 20000, Buy).isEmpty());
        QVERIFY(!f.open("1", "T100", 10000, Sell).isEmpty());
        QVERIFY(!f.open("1", "T200", 1000, Buy).isEmpty());
        QVERIFY(!f.open("20", "T100", 3, Buy).isEmpty());
        QCOMPARE(f.storedTrades(), 5);

        int before = f.broker->recordedRequests().size();
        f.trades->closeAllTradesByOfferId("1");
        simbroker::SimRequest batch = nextRecorded(f, before);
        // The outer request holds just its command; accounts, offers and sides are found in the
        // children alone.
        QCOMPARE(keysOf(batch), QList<int>{1});
        QCOMPARE(textOf(batch, 1), QByteArray("CreateOrder"));
        QCOMPARE(childrenOf(batch),
                 (QList<Child>{{"T100", "1", "S"}, {"T100", "1", "B"}, {"T200", "1", "S"}}));
        // Four of the five trades are gone; the one left must be that of offer 20, which the
        // command did not name.
        QVERIFY(QTest::qWaitFor([&] { return f.storedTrades() == 1; }, kWait));
        QCOMPARE(f.bridge()->tradeTableModel()->records().at(0).offerId, QByteArray("20"));

        // Nothing of that side: nothing is sent, and nothing is wrong.
        QSignalSpy error(f.facade.get(), &QBrokerConnect::orderRequestError);
        before = f.broker->recordedRequests().size();
        // The side given is that of the positions to close, not of the closing order: Sell finds
        // nothing, while Buy below sends an order with side S.
        f.trades->closeAllTradesByTypeOfferId("20", Sell);
        QCOMPARE(error.count(), 0);

        // Requests reach the broker in the order sent: the first it sees next is this one.
        f.trades->closeAllTradesByTypeOfferId("20", Buy);
        batch = nextRecorded(f, before);
        QCOMPARE(childrenOf(batch), (QList<Child>{{"T100", "20", "S"}}));
        QCOMPARE(error.count(), 0);
        QVERIFY(QTest::qWaitFor([&] { return f.storedTrades() == 0; }, kWait));

        before = f.broker->recordedRequests().size();
        f.trades->closeAllTrades();
        f.trades->flattenEverything();
        // With nothing open neither sends.
        QVERIFY(nothingSentSince(f, before));
    }

    // Closes positions over two accounts and two offers in one batch, then looks at the two ways
    // it can go wrong: the broker refuses a leg, or the request cannot be built at all.
    void closeAllAcrossAccountsAndItsFailures()
    {
        Fixture f;
        QVERIFY(f.login());
        QVERIFY(!f.open("1", "T200", 1000, Sell).isEmpty());
        QVERIFY(!f.open("1", "T100", 10000, Sell).isEmpty());
        QVERIFY(!f.open("20", "T200", 1, Buy).isEmpty());

        // A refused child is reported like any refused order.
        QSignalSpy failed(f.facade.get(), &QBrokerConnect::orderFailed);
        QSignalSpy requestFailed(f.facade.get(), &QBrokerConnect::requestFailed);
        // The refusal hits one CreateOrder. It falls on the first leg of the batch and not on the
        // batch as a whole, so the other two legs still go through.
        f.broker->failNextRequests("CreateOrder", 1, QStringLiteral("Closing is suspended"));
        int before = f.broker->recordedRequests().size();
        f.trades->closeAllTrades();
        const simbroker::SimRequest batch = nextRecorded(f, before);
        // The legs are ordered by account and then by offer: T100 comes first although T200 was
        // opened before it.
        QCOMPARE(childrenOf(batch), (QList<Child>{{"T100", "1", "B"}, {"T200", "1", "B"}, {"T200", "20", "S"}}));
        QVERIFY(QTest::qWaitFor([&] { return failed.count() == 1; }, kWait));
        QCOMPARE(requestFailed.count(), 1);
        const QString failedId = failed.at(0).at(0).toString();
        // The failure must name the request of the leg, not that of the batch, or a listener could
        // not tell which position stayed open.
        QVERIFY(failedId == QString::fromLatin1(batch.children.at(0).requestId));
        bool logged = false;
        for (const LogRecorder::Record &r : f.records->records)
            logged = logged || (r.level == 2 && r.status == 1 && r.source == failedId);
        QVERIFY(logged);
        // Three positions less the two closed legs leaves one. The next part needs it, because
        // closing with nothing open would send nothing and report no error.
        QVERIFY(QTest::qWaitFor([&] { return f.storedTrades() == 1; }, kWait));

        // Without a request factory the close is reported, not silently dropped.
        QSignalSpy error(f.facade.get(), &QBrokerConnect::orderRequestError);
        f.session->noFactory = true;
        before = f.broker->recordedRequests().size();
        f.trades->closeAllTrades();
        QCOMPARE(error.count(), 1);
        QVERIFY(error.at(0).at(0).toString().contains(QLatin1String("cannot close"), Qt::CaseInsensitive));
        QCOMPARE(f.records->records.last().level, 2);
        // The log and the signal must carry the same text, so that what the user is shown can be
        // found again in the log.
        QCOMPARE(f.records->records.last().message, error.at(0).at(0).toString());
        QVERIFY(nothingSentSince(f, before));
    }

    // The expected amounts follow from rounding up to whole base units and then capping at the
    // position. Half of 15000 is 0.75 of a unit of 10000 and becomes 10000; 0.9 of it is 1.35
    // units, which would be 20000, so 15000 is closed.
    void partialCloseRounding_data()
    {
        QTest::addColumn<QByteArray>("offer");
        QTest::addColumn<QByteArray>("account");
        QTest::addColumn<int>("amount");
        QTest::addColumn<double>("percent");
        QTest::addColumn<int>("closed");
        QTest::addColumn<int>("unit"); // the base unit the settings report; 0: the broker's
        QTest::newRow("forex, half of 15000 in units of 10000") << QByteArray("1") << QByteArray("T200") << 15000 << 0.5 << 10000 << 10000;
        QTest::newRow("forex, a tenth of one unit") << QByteArray("1") << QByteArray("T200") << 1000 << 0.1 << 1000 << 0;
        // This row and the 7% one guard against rounding noise. In binary, 0.07 times 100 comes
        // out slightly above 7, and a plain round up would close 8.
        QTest::newRow("forex, 14% of 100000 in units of 1000") << QByteArray("1") << QByteArray("T200") << 100000 << 0.14 << 14000 << 0;
        QTest::newRow("forex, never more than the position") << QByteArray("1") << QByteArray("T200") << 15000 << 0.9 << 15000 << 10000;
        QTest::newRow("CFD, half of 3") << QByteArray("20") << QByteArray("T100") << 3 << 0.5 << 2 << 0;
        QTest::newRow("CFD, 7% of 100") << QByteArray("20") << QByteArray("T100") << 100 << 0.07 << 7 << 0;
    }

    void partialCloseRounding()
    {
        QFETCH(QByteArray, offer);
        QFETCH(QByteArray, account);
        QFETCH(int, amount);
        QFETCH(double, percent);
        QFETCH(int, closed);
        QFETCH(int, unit);
        Fixture f;
        QVERIFY(f.login());
        // A unit of 0 in the data leaves the fixture's setting untouched; it is not passed on as a
        // base unit.
        if (unit)
            f.session->baseUnit = unit;
        const QByteArray trade = f.open(offer.constData(), account.constData(), amount, Buy);
        QVERIFY(!trade.isEmpty());
        const int before = f.broker->recordedRequests().size();
        QVERIFY(f.trades->closeTradePartial(trade, percent));
        const simbroker::SimRequest r = nextRecorded(f, before);
        // Unlike a leg of a net close, a partial close names the trade in key 4 and the amount in
        // key 6.
        QCOMPARE(keysOf(r), (QList<int>{1, 22, 2, 3, 4, 6, 5}));
        QCOMPARE(textOf(r, 22), QByteArray("CM"));
        QCOMPARE(textOf(r, 4), trade);
        QCOMPARE(textOf(r, 5), QByteArray("S"));
        QCOMPARE(intOf(r, 6), closed);
    }

    // Checks input that gives no usable amount. The return value says whether the trade was found,
    // not whether an order went out: the four bad units and fractions still return true, and only
    // the unknown trade returns false.
    void partialCloseRefusals()
    {
        Fixture f;
        QVERIFY(f.login());
        const QByteArray trade = f.open("1", "T100", 20000, Sell);
        QVERIFY(!trade.isEmpty());
        const int before = f.broker->recordedRequests().size();
        const int logged = f.records->records.size();
        // A base unit of 0 would divide by zero.
        f.session->baseUnit = 0;
        QVERIFY(f.trades->closeTradePartial(trade, 0.5));
        f.session->baseUnit = -1;
        QVERIFY(f.trades->closeTradePartial(trade, 0.5));
        // Puts the usable unit back, so that the next two calls are refused because of their
        // fraction and not because of the unit.
        f.session->baseUnit = Settings::kReal;
        // NaN compares false with everything, so a test such as percent <= 0 alone would let it
        // through.
        QVERIFY(f.trades->closeTradePartial(trade, std::nan("")));
        QVERIFY(f.trades->closeTradePartial(trade, 0.0));
        QVERIFY(!f.trades->closeTradePartial("no-such-trade", 0.5));
        // Each of the five calls must leave exactly one record, so none is refused in silence and
        // none is reported twice.
        QCOMPARE(f.records->records.size(), logged + 5);
        for (int i = logged; i < f.records->records.size(); ++i)
            QCOMPARE(f.records->records.at(i).level, 2);
        QVERIFY(f.records->records.at(logged).message.contains(QLatin1String("base unit")));
        QVERIFY(nothingSentSince(f, before));
    }

    // A full close is sent on the opposite side with the whole amount: a sell of 4000 is closed by
    // a B order of 4000.
    void closeWholePosition()
    {
        Fixture f;
        QVERIFY(f.login());
        const QByteArray trade = f.open("1", "T200", 4000, Sell);
        QVERIFY(!trade.isEmpty());
        const int before = f.broker->recordedRequests().size();
        QVERIFY(f.trades->closeTrade(trade));
        const simbroker::SimRequest r = nextRecorded(f, before);
        QCOMPARE(textOf(r, 22), QByteArray("CM"));
        QCOMPARE(textOf(r, 2), QByteArray("T200"));
        QCOMPARE(textOf(r, 3), QByteArray("1"));
        QCOMPARE(intOf(r, 6), 4000);
        QCOMPARE(textOf(r, 5), QByteArray("B"));
        // The wait is needed before the second call: until the trade has left the local table it
        // would still be found, and closeTrade could return true again.
        QVERIFY(QTest::qWaitFor([&] { return f.storedTrades() == 0; }, kWait));
        QVERIFY(!f.trades->closeTrade(trade));
    }

    // Entry orders open new positions, while the limit attached to a position protects an existing
    // one. Both sit in the order table, and the delete commands must take only the first kind.
    void deleteEntryOrdersOnly()
    {
        Fixture f;
        QVERIFY(f.login());
        const QByteArray trade = f.open("1", "T100", 10000, Buy);
        QVERIFY(!trade.isEmpty());
        QVERIFY(f.trades->moveLimitFromEntryInPips(trade, -100)); // an "L" order of the position
        QSignalSpy done(f.facade.get(), &QBrokerConnect::orderCompleted);
        f.requests->createEntryLimitStopOrder("1", "T100", 10000, 1.0, Buy, hvdata::trading::LimitEntry, "GTC");
        f.requests->createEntryLimitStopOrder("20", "T100", 1, 30000, Buy, hvdata::trading::LimitEntry, "GTC");
        f.requests->createEntryLimitStopOrder("1", "T200", 1000, 1.5, Buy, hvdata::trading::StopEntry, "GTC");
        // The deletes work from what the tables hold, so all three entry orders and the limit have
        // to be there before the first one is called.
        QVERIFY(QTest::qWaitFor([&] { return f.storedOrders() == 4 && f.storedPendingOrders() == 4; }, kWait));

        int before = f.broker->recordedRequests().size();
        f.trades->deleteAllOrdersSymbol("EUR/USD");
        // Of the four orders, the two entry orders for EUR/USD go. The order for offer 20 stays,
        // and so does the limit, although its position is in EUR/USD.
        QVERIFY(QTest::qWaitFor([&] { return f.storedOrders() == 2; }, kWait));
        auto all = f.broker->recordedRequests();
        QCOMPARE(all.size(), before + 2);
        for (int i = before; i < all.size(); ++i)
            QCOMPARE(keysOf(all.at(i)), (QList<int>{1, 14, 2}));
        // Each delete must name the account its order belongs to, and the two orders were placed
        // in different ones.
        QCOMPARE(textOf(all.at(before), 2), QByteArray("T100"));
        QCOMPARE(textOf(all.at(before + 1), 2), QByteArray("T200"));

        f.trades->deleteAllOrders();
        QVERIFY(QTest::qWaitFor([&] { return f.storedOrders() == 1; }, kWait));
        QCOMPARE(f.bridge()->orderTableModel()->records().at(0).type, QByteArray("L"));
        // The position's limit is not an order to delete: the second call sends nothing.
        const int sent = f.broker->recordedRequests().size();
        f.trades->deleteAllOrders();
        QVERIFY(nothingSentSince(f, sent));
    }

    // The first move of a stop or limit creates an order and later ones edit it. The sign of the
    // pips works in opposite ways: for a buy, -10 puts a limit 0.0010 above the starting price,
    // and -30 puts a stop 0.0030 below it. For a sell the directions are swapped.
    void pipMovesPlaceThenChange()
    {
        Fixture f;
        QVERIFY(f.login());
        const QByteArray buy = f.open("1", "T100", 10000, Buy);
        QVERIFY(!buy.isEmpty());
        BCPtr<IBCOfferTableRow> offer = f.trades->findOfferTableRow("1");
        BCPtr<IBCTradeTableRow> row = f.trades->findTradeTableRow(buy);
        QVERIFY(offer && row);
        const double ask = offer->getAsk();
        const double bid = offer->getBid();
        const double open = row->getOpenRate();
        // A spread, so that the side of the market a move starts from shows.
        QVERIFY(ask - bid > 0.00005);

        // The limit of a buy, 10 pips above the price it would close at (the bid, as the
        // trades menu reckons it): none yet, so one is created.
        int before = f.broker->recordedRequests().size();
        QVERIFY(f.trades->moveLimitFromMarketInPips(buy, -10));
        simbroker::SimRequest r = nextRecorded(f, before);
        QCOMPARE(keysOf(r), (QList<int>{1, 22, 2, 3, 4, 5, 6, 7}));
        QCOMPARE(textOf(r, 22), QByteArray("L"));
        QCOMPARE(textOf(r, 4), buy);
        QCOMPARE(textOf(r, 5), QByteArray("S"));
        QCOMPARE(intOf(r, 6), 10000);
        QVERIFY(qAbs(realOf(r, 7) - (bid + 0.0010)) < 1e-9);
        // Compares with the menu's own calculation as well, so the price shown to the user and the
        // price sent cannot drift apart.
        QCOMPARE(realOf(r, 7), TradingCommandActions::limitRate(true, TradingCommandActions::marketPrice(true, bid, ask),
                                                                -10, offer->getPointSize()));
        // The next move decides between creating and editing by looking for a limit in the table.
        // Without this wait it might find none and place a second one.
        QVERIFY(QTest::qWaitFor([&] { return !f.orderIdOfType("L").isEmpty(); }, kWait));
        const QByteArray limitId = f.orderIdOfType("L");

        // Again: the existing limit is changed.
        before = f.broker->recordedRequests().size();
        QVERIFY(f.trades->moveLimitFromEntryInPips(buy, -25));
        r = nextRecorded(f, before);
        // An edit names the existing order in key 14 and leaves out trade, offer and side, which
        // do not change.
        QCOMPARE(keysOf(r), (QList<int>{1, 14, 2, 7, 6}));
        QCOMPARE(textOf(r, 14), limitId);
        // This move starts from the open rate and not from where the limit stands now, so repeated
        // moves do not add up.
        QVERIFY(qAbs(realOf(r, 7) - (open + 0.0025)) < 1e-9);

        // Stops: below the market for a buy when pips are negative.
        before = f.broker->recordedRequests().size();
        QVERIFY(f.trades->moveStopFromMarketInPips(buy, -30));
        r = nextRecorded(f, before);
        QCOMPARE(textOf(r, 22), QByteArray("S"));
        QVERIFY(qAbs(realOf(r, 7) - (bid - 0.0030)) < 1e-9);
        QCOMPARE(realOf(r, 7), TradingCommandActions::stopRate(true, TradingCommandActions::marketPrice(true, bid, ask),
                                                               -30, offer->getPointSize()));
        QVERIFY(QTest::qWaitFor([&] { return !f.orderIdOfType("S").isEmpty(); }, kWait));
        before = f.broker->recordedRequests().size();
        QVERIFY(f.trades->moveStopFromEntryInPips(buy, -40));
        r = nextRecorded(f, before);
        QCOMPARE(textOf(r, 1), QByteArray("EditOrder"));
        QVERIFY(qAbs(realOf(r, 7) - (open - 0.0040)) < 1e-9);

        // A sell measures from the ask, the price it closes at, the other way round.
        const QByteArray sell = f.open("1", "T200", 2000, Sell);
        QVERIFY(!sell.isEmpty());
        // Counted anew because opening the sell was a request as well, and it would otherwise be
        // taken for the stop.
        before = f.broker->recordedRequests().size();
        QVERIFY(f.trades->moveStopFromMarketInPips(sell, -10));
        r = nextRecorded(f, before);
        QCOMPARE(textOf(r, 22), QByteArray("S"));
        QCOMPARE(textOf(r, 5), QByteArray("B"));
        QVERIFY(qAbs(realOf(r, 7) - (ask + 0.0010)) < 1e-9);

        // Break-even: a stop at the open rate on the opposite side.
        const QByteArray other = f.open("20", "T100", 2, Buy);
        BCPtr<IBCTradeTableRow> otherRow = f.trades->findTradeTableRow(other);
        QVERIFY(otherRow);
        before = f.broker->recordedRequests().size();
        QVERIFY(f.trades->breakEvenStop(other));
        r = nextRecorded(f, before);
        QCOMPARE(keysOf(r), (QList<int>{1, 22, 2, 3, 4, 5, 6, 7}));
        QCOMPARE(textOf(r, 22), QByteArray("S"));
        QCOMPARE(textOf(r, 5), QByteArray("S"));
        // The rate is compared with the trade's own open rate without any pip offset. The position
        // had no stop yet, so the request is a create.
        QCOMPARE(realOf(r, 7), otherRow->getOpenRate());

        // Other order types are not stops or limits of a position.
        before = f.broker->recordedRequests().size();
        // The call returns true although it does nothing, so only the recorded requests can show
        // that the type was turned down.
        QVERIFY(f.trades->moveStopLimitOrderRate(buy, 1.0, "LE"));
        QVERIFY(nothingSentSince(f, before));
    }
};

VANTOREL_TEST_CLASS(tst_TradeManager)
#include "tst_TradeManager.moc"

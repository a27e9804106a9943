/*
 * Checks that the two mediators mirror the order and trade tables and pass chart drags on to the
 * edit dialogs. Two of the tests feed hand-made records into a table model and read the mediator's
 * signals through spies, so the result is there as soon as the slot returns. Another goes through
 * a login and requests, where results have to be waited for. The spies must exist before the first
 * insert or request, or early signals would be missed. For the drags, a recorder takes the place
 * of the dialogs.
 */
#include "common/TestMain.h"

#include "TradingFixture.h"

#include "session/IOrderEditDialogs.h"
#include "session/OrdersMediator.h"
#include "session/PositionsMediator.h"
#include "session/StoredPassword.h"

#include <QWidget>

#include <cmath>
#include <limits>

using namespace tradingtest;
using haverlund::brokerconnect::setSessionPassphrase;
using hvdata::trading::OrdersMediator;
using hvdata::trading::PositionsMediator;

namespace {

// Two records made here with the same id differ just in the rate and working state given. A change
// in another field has to be set by hand on the result.
haverlund::brokerconnect::Order orderRecord(const char *id, double rate, bool working = true)
{
    haverlund::brokerconnect::Order o;
    o.orderId = id;
    o.rate = rate;
    o.tradeId = "T-1";
    o.accountId = "A1";
    o.instrument = "EUR/USD";
    o.type = "LE";
    o.primaryId = "P";
    o.workingIndicator = working;
    o.amount = 1000;
    return o;
}

haverlund::brokerconnect::Trade tradeRecord(const char *id, double openRate)
{
    haverlund::brokerconnect::Trade t;
    t.tradeId = id;
    t.accountId = "A1";
    t.instrument = "GBP/USD";
    t.openRate = openRate;
    t.amount = 1000;
    return t;
}

// Reads the first argument of each recorded signal, in the order the signals came. The stored type
// decides whether it is read as an order or a trade, so one helper serves the spies of both
// mediators.
QStringList ids(const QSignalSpy &spy)
{
    QStringList result;
    for (const auto &args : spy) {
        if (args.at(0).canConvert<hvdata::trading::Order>())
            result << args.at(0).value<hvdata::trading::Order>().orderId;
        else
            result << args.at(0).value<hvdata::trading::Trade>().tradeId;
    }
    return result;
}

// Keeps the arguments of each dialog request and returns at once, so no window opens and a drag
// can be checked right after the call.
class DialogRecorder : public hvdata::trading::IOrderEditDialogs
{
public:
    struct Call {
        int target;
        QString id, accountId;
        double price;
        QObject *parent;
    };
    QList<Call> calls;
    void editAndAccept(Target target, const QString &id, const QString &accountId, double price,
                       QObject *parent) override
    {
        // The id comes before the account here, while the mediators' slots take the account first.
        // A mix-up would show in the id and accountId checks.
        calls.append({target, id, accountId, price, parent});
    }
};

// Sends the drags a chart would send.
class DragSource : public QWidget
{
    Q_OBJECT
signals:
    void modifyOrder(QString accountId, QString orderId, double price);
    void modifyTradeStop(QString accountId, QString tradeId, double price);
};

} // namespace

class tst_TradingMediators : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() before each test function, so none starts with a passphrase set by an
    // earlier one.
    void init() { setSessionPassphrase(QString()); }

    void ordersFollowTheStore()
    {
        Fixture f;
        auto *store = f.bridge()->orderTableModel();
        OrdersMediator mediator(f.facade.get(), nullptr);
        QSignalSpy inserted(&mediator, &OrdersMediator::orderInserted);
        QSignalSpy updated(&mediator, &OrdersMediator::orderUpdated);
        QSignalSpy removed(&mediator, &OrdersMediator::orderRemoved);

        // The ids go in unsorted: the signals must keep the order of arrival, 3, 1, 2, while
        // orders() sorts by id and so has order 1 at index 0.
        store->slotInsert(orderRecord("3", 1.3));
        store->slotInsert(orderRecord("1", 1.1));
        store->slotInsert(orderRecord("2", 1.2));
        QCOMPARE(ids(inserted), (QStringList{"3", "1", "2"}));
        const auto first = inserted.at(1).at(0).value<hvdata::trading::Order>();
        QCOMPARE(first.rate, 1.1);
        QCOMPARE(first.tradeId, QStringLiteral("T-1"));
        QCOMPARE(first.accountId, QStringLiteral("A1"));
        QCOMPARE(first.instrument, QStringLiteral("EUR/USD"));
        QCOMPARE(first.type, QStringLiteral("LE"));
        QCOMPARE(first.primaryId, QStringLiteral("P"));
        QVERIFY(first.workingIndicator);
        QCOMPARE(mediator.orders().size(), 3);
        QCOMPARE(mediator.orders().at(0).orderId, QStringLiteral("1"));

        // Only the rate and the working state are followed.
        auto amountOnly = orderRecord("1", 1.1);
        amountOnly.amount = 5000;
        amountOnly.type = "SE";
        // Rate 1.1 and the working state equal the mirrored values, so no signal follows although
        // the amount and type differ.
        store->slotUpdate(amountOnly);
        QCOMPARE(updated.count(), 0);
        store->slotUpdate(orderRecord("1", 1.1, false));
        QCOMPARE(updated.count(), 1);
        QVERIFY(!updated.at(0).at(0).value<hvdata::trading::Order>().workingIndicator);
        QCOMPARE(updated.at(0).at(0).value<hvdata::trading::Order>().type, QStringLiteral("LE"));
        store->slotUpdate(orderRecord("1", 1.15, false));
        QCOMPARE(updated.count(), 2);
        QCOMPARE(mediator.orders().at(0).rate, 1.15);
        // NaN equals no number, so going from 1.15 to NaN has to count as a change of rate.
        store->slotUpdate(orderRecord("1", std::numeric_limits<double>::quiet_NaN(), false));
        QCOMPARE(updated.count(), 3);

        // Inserting a mirrored id again replaces it (the store itself passes it on as an update).
        QVERIFY(QMetaObject::invokeMethod(&mediator, "onOrderInserted",
                                          Q_ARG(haverlund::brokerconnect::Order, orderRecord("2", 1.25))));
        // The replacement is announced as one more insertion, and order 2 stays at index 1 with
        // the new rate.
        QCOMPARE(inserted.count(), 4);
        QCOMPARE(mediator.orders().at(1).rate, 1.25);

        store->slotDelete("2");
        QCOMPARE(ids(removed), QStringList{"2"});
        // The signal carries the mediator's own copy: the store was last given 1.2 for this order,
        // and 1.25 went to the mediator alone.
        QCOMPARE(removed.at(0).at(0).value<hvdata::trading::Order>().rate, 1.25);
        QCOMPARE(mediator.orders().size(), 2);

        // A reset announces every order, in id order, while orders() still lists them.
        removed.clear();
        // Collects the list size seen inside each removal signal. Two entries of 2 show that the
        // list is emptied after the last signal and not entry by entry.
        QList<int> sizes;
        connect(&mediator, &OrdersMediator::orderRemoved, this,
                [&](hvdata::trading::Order) { sizes << mediator.orders().size(); });
        store->reset();
        QCOMPARE(ids(removed), (QStringList{"1", "3"}));
        QCOMPARE(sizes, (QList<int>{2, 2}));
        QVERIFY(mediator.orders().isEmpty());
        // Order 3 left with the reset, so deleting it now must not announce it a second time.
        store->slotDelete("3");
        QCOMPARE(removed.count(), 2);
    }

    void positionsFollowTheStore()
    {
        Fixture f;
        auto *store = f.bridge()->tradeTableModel();
        PositionsMediator mediator(f.facade.get(), nullptr);
        QSignalSpy inserted(&mediator, &PositionsMediator::tradeInserted);
        QSignalSpy removed(&mediator, &PositionsMediator::tradeRemoved);
        store->slotInsert(tradeRecord("20", 1.3));
        store->slotInsert(tradeRecord("10", 1.2));
        QCOMPARE(ids(inserted), (QStringList{"20", "10"}));
        const auto trade = inserted.at(0).at(0).value<hvdata::trading::Trade>();
        QCOMPARE(trade.accountId, QStringLiteral("A1"));
        QCOMPARE(trade.instrument, QStringLiteral("GBP/USD"));
        QCOMPARE(trade.openRate, 1.3);
        store->slotUpdate(tradeRecord("10", 1.5)); // not followed
        // Index 0 is trade 10, since trades() is sorted by id. Its open rate stays at the 1.2 it
        // was inserted with.
        QCOMPARE(mediator.trades().at(0).openRate, 1.2);
        store->slotDelete("99");
        QCOMPARE(removed.count(), 0);
        store->reset();
        QCOMPARE(ids(removed), (QStringList{"10", "20"}));
        QVERIFY(mediator.trades().isEmpty());

        // Built without a facade, it has no store to follow, so the insert below must not reach
        // it.
        PositionsMediator unconnected;
        QSignalSpy none(&unconnected, &PositionsMediator::tradeInserted);
        store->slotInsert(tradeRecord("30", 1.0));
        QCOMPARE(none.count(), 0);
    }

    void mirrorTheBrokersTables()
    {
        Fixture f;
        OrdersMediator orders(f.facade.get(), nullptr);
        PositionsMediator positions(f.facade.get(), nullptr);
        QSignalSpy tradeInserted(&positions, &PositionsMediator::tradeInserted);
        QSignalSpy tradeRemoved(&positions, &PositionsMediator::tradeRemoved);
        QSignalSpy orderInserted(&orders, &OrdersMediator::orderInserted);
        QSignalSpy orderUpdated(&orders, &OrdersMediator::orderUpdated);
        QSignalSpy orderRemoved(&orders, &OrdersMediator::orderRemoved);
        QVERIFY(f.login());

        const QByteArray trade = f.open("1", "T100", 10000, hvdata::trading::Buy);
        QVERIFY(!trade.isEmpty());
        QVERIFY(QTest::qWaitFor([&] { return tradeInserted.count() == 1; }, kWait));
        const auto mirrored = tradeInserted.at(0).at(0).value<hvdata::trading::Trade>();
        QCOMPARE(mirrored.tradeId, QString::fromLatin1(trade));
        QCOMPARE(mirrored.instrument, QStringLiteral("EUR/USD"));
        QCOMPARE(mirrored.accountId, QStringLiteral("T100"));
        QVERIFY(mirrored.openRate > 1.0);

        // Created before the request, so that a completion sent during the call is recorded too.
        QSignalSpy done(f.facade.get(), &QBrokerConnect::orderCompleted);
        f.requests->createEntryLimitStopOrder("1", "T100", 10000, 1.0, hvdata::trading::Buy,
                                              hvdata::trading::LimitEntry, "GTC");
        // wait() waits for a new signal and would time out if the completion had already come, so
        // count() is tested first.
        QVERIFY(done.count() || done.wait(kWait));
        const QString orderId = done.at(0).at(1).toString();
        // The market orders that opened and closed positions come and go as well.
        QVERIFY(QTest::qWaitFor(
            [&] { return orders.orders().size() == 1 && orders.orders().at(0).orderId == orderId; }, kWait));
        // The wait above tests the size before it reads index 0, since the list can be empty in
        // between. Index 0 is now the entry order.
        QCOMPARE(orders.orders().at(0).type, QStringLiteral("LE"));
        QCOMPARE(orders.orders().at(0).rate, 1.0);

        f.requests->editOrder(orderId.toLatin1(), "T100", 10000, 1.02);
        QVERIFY(QTest::qWaitFor([&] { return orders.orders().at(0).rate == 1.02; }, kWait));
        QVERIFY(orderUpdated.count() >= 1);

        f.trades->closeTrade(trade);
        QVERIFY(QTest::qWaitFor([&] { return tradeRemoved.count() == 1; }, kWait));
        QVERIFY(positions.trades().isEmpty());

        // Logging out empties the stores, and the mirrors with them.
        f.facade->logout();
        // The spy may also have recorded market orders that went away earlier, so the id is looked
        // for among all removals.
        QVERIFY(QTest::qWaitFor([&] { return ids(orderRemoved).contains(orderId); }, kWait));
        QVERIFY(orders.orders().isEmpty());
    }

    void dragsOpenTheEditDialogs()
    {
        // Declared first, so it is destroyed last and outlives the mediators that are given its
        // address.
        DialogRecorder dialogs;
        OrdersMediator orders;
        PositionsMediator positions;

        // Without the dialogs a drag changes nothing.
        orders.slotModifyOrder("A1", "O1", 1.2);

        orders.setEditDialogs(&dialogs);
        positions.setEditDialogs(&dialogs);
        orders.slotModifyOrder("A1", "O1", 1.2);
        orders.slotModifyOrderLimit("A1", "O2", 1.3);
        orders.slotModifyOrderStop("A1", "O3", -1.0);
        positions.slotModifyTradeLimit("A2", "T1", 1.4);
        positions.slotModifyTradeStop("A2", "T2", 1.5);
        QCOMPARE(dialogs.calls.size(), 5);
        using D = hvdata::trading::IOrderEditDialogs;
        const QList<int> targets{D::EntryOrder, D::EntryOrderLimit, D::EntryOrderStop, D::PositionLimit,
                                 D::PositionStop};
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(dialogs.calls.at(i).target, targets.at(i));
            // A direct call has no signal sender, so there is no widget to use as parent.
            QCOMPARE(dialogs.calls.at(i).parent, static_cast<QObject *>(nullptr));
        }
        QCOMPARE(dialogs.calls.at(2).id, QStringLiteral("O3"));
        QCOMPARE(dialogs.calls.at(2).accountId, QStringLiteral("A1"));
        QCOMPARE(dialogs.calls.at(2).price, -1.0);
        QCOMPARE(dialogs.calls.at(4).id, QStringLiteral("T2"));
        QCOMPARE(dialogs.calls.at(4).accountId, QStringLiteral("A2"));

        // A chart widget that sends the drag becomes the dialog's parent.
        DragSource chart;
        connect(&chart, &DragSource::modifyOrder, &orders, &OrdersMediator::slotModifyOrder);
        connect(&chart, &DragSource::modifyTradeStop, &positions, &PositionsMediator::slotModifyTradeStop);
        // The objects live in one thread, so the slots run inside emit and the calls are recorded
        // when it returns.
        emit chart.modifyOrder("A1", "O9", 1.25);
        emit chart.modifyTradeStop("A3", "T9", 1.1);
        QCOMPARE(dialogs.calls.size(), 7);
        QCOMPARE(dialogs.calls.at(5).parent, static_cast<QObject *>(&chart));
        QCOMPARE(dialogs.calls.at(5).price, 1.25);
        QCOMPARE(dialogs.calls.at(6).parent, static_cast<QObject *>(&chart));
    }
};

VANTOREL_TEST_CLASS(tst_TradingMediators)
#include "tst_TradingMediators.moc"

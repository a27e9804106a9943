/*
 * Feeds hand-made broker rows through a table manager into BrokerConnectTableModel and checks what
 * its per-table stores then hold and which signals they emit. The helpers build row states and
 * events, and Tables puts them into the manager, first as a bulk fill, then as single row events.
 * A bridge copies the filled rows during loadTables, but later events reach it through the event
 * loop, so checks after an event wait with QTRY_COMPARE while checks after a load or unload look
 * at once. Where nothing should happen, a later event that must arrive marks the point at which it
 * is fair to look.
 */
#include "common/TestMain.h"

#include "platform/brokerconnect/Rows.h"
#include "platform/brokerconnect/Tables.h"
#include "session/AccountTableModel.h"
#include "session/ClosedTradeTableModel.h"
#include "session/BrokerConnectTableModel.h"
#include "session/MessageTableModel.h"
#include "session/OfferTableModel.h"
#include "session/OrderTableModel.h"
#include "session/RecordConversions.h"
#include "session/SummaryTableModel.h"
#include "session/TradeTableModel.h"

#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <cmath>
#include <thread>
#include <limits>

using namespace haverlund::brokerconnect;

namespace {

simbroker::OfferState offerState(const QByteArray &id, const QByteArray &instrument, double bid)
{
    simbroker::OfferState s;
    s.offerId = id;
    s.instrument = instrument;
    s.bid = bid;
    s.ask = bid + 0.0002;
    s.digits = 5;
    s.pointSize = 0.0001;
    s.pipCost = 0.1;
    s.time = 46000.25;
    s.subscriptionStatus = "T";
    return s;
}

// The instrument is left unset because an order row knows only its offer id. Any instrument seen
// in the order store has therefore been looked up from the offers by the bridge.
simbroker::OrderState orderState(const QByteArray &id, const QByteArray &offerId)
{
    simbroker::OrderState s;
    s.orderId = id;
    s.offerId = offerId;
    s.accountId = "A1";
    s.buySell = "B";
    s.amount = 1000;
    s.rate = 1.1;
    return s;
}

// Like orderState, this gives only the offer id, so a trade's instrument has to come from the
// offers too.
simbroker::TradeState tradeState(const QByteArray &id, const QByteArray &offerId)
{
    simbroker::TradeState s;
    s.tradeId = id;
    s.offerId = offerId;
    s.amount = 2000;
    s.openTime = 0; // no date
    return s;
}

// The default mask has all 64 bits set, which marks every column as changed. Tests of partial
// updates pass a mask with just the bits of the columns they mean.
simbroker::TableEvent makeEvent(int table, int kind, const QByteArray &id, simbroker::AnyRow row,
                            quint64 mask = ~quint64(0))
{
    simbroker::TableEvent e;
    e.table = table;
    e.kind = kind;
    e.rowId = id;
    e.row = std::move(row);
    e.changedMask = mask;
    return e;
}

// A table manager filled the way the SDK layer fills it, rows given out to the bridge.
struct Tables {
    BCPtr<brokerconnect::TableManager> manager{new brokerconnect::TableManager};

    template <typename Row, typename State>
    void fill(BCTable table, const QVector<State> &states)
    {
        // Each new row goes straight into a BCPtr, so the pointers own the rows and nothing here
        // deletes them by hand.
        QVector<BCPtr<IBCRow>> rows;
        for (const State &s : states)
            rows << BCPtr<IBCRow>(new Row(s));
        manager->data(table)->fill(rows);
    }
    void apply(const simbroker::TableEvent &e)
    {
        // The table gets two rows per event: the one it keeps and the one its listeners are told
        // about. They are the same object except for an offer update, where the second is built
        // separately with the flag set, so that the partial update path is exercised.
        BCPtr<IBCRow> stored(brokerconnect::makeRow(e, false));
        BCPtr<IBCRow> told = e.table == simbroker::OffersTable && e.kind == simbroker::RowUpdated
                                    ? BCPtr<IBCRow>(brokerconnect::makeRow(e, true))
                                    : stored;
        manager->data(BCTable(e.table))->apply(e, stored, told);
    }
};

} // namespace

// The class has no data members, so each test builds its own tables and bridges and none depends
// on what another left behind.
class tst_TableBridge : public QObject
{
    Q_OBJECT

private slots:
    // Loads three filled tables at once. Offers must go in before orders and trades, since those
    // take their instrument from an offer: order 200 names offer 1 and becomes EUR/USD, order 30
    // names offer 10 and becomes USD/JPY.
    void fillSortsAndFindsInstruments()
    {
        // Declared before the bridge and so destroyed after it, which keeps the tables alive for
        // as long as the bridge may use them.
        Tables t;
        t.fill<brokerconnect::OfferRow>(Offers, QVector<simbroker::OfferState>{offerState("10", "USD/JPY", 150.0),
                                                                              offerState("1", "EUR/USD", 1.1)});
        t.fill<brokerconnect::OrderRow>(Orders, QVector<simbroker::OrderState>{orderState("200", "1"),
                                                                             orderState("30", "10"),
                                                                             orderState("4", "99")});
        t.fill<brokerconnect::TradeRow>(Trades, QVector<simbroker::TradeState>{tradeState("T1", "10")});
        BrokerConnectTableModel bridge;
        QSignalSpy loaded(&bridge, &BrokerConnectTableModel::tablesLoaded);
        // The three lambdas share one list, so it records the order across the stores, which
        // separate signal spies could not show.
        QStringList order;
        connect(bridge.offerTableModel(), &OfferTableModel::inserted, this, [&] { order << "offers"; });
        connect(bridge.orderTableModel(), &OrderTableModel::inserted, this, [&] { order << "orders"; });
        connect(bridge.tradeTableModel(), &TradeTableModel::inserted, this, [&] { order << "trades"; });
        bridge.loadTables(t.manager);
        QCOMPARE(loaded.count(), 0); // one pass later
        QCOMPARE(order, (QStringList{"offers", "offers", "orders", "orders", "orders", "trades"}));
        QTRY_COMPARE(loaded.count(), 1);

        const auto &offers = bridge.offerTableModel()->records();
        QCOMPARE(offers.size(), 2);
        // Offers were filled as 10, 1 and must come out as 1, 10, so the store sorts them by id
        // and does not keep the fill order.
        QCOMPARE(offers.at(0).offerId, QByteArray("1"));
        QCOMPARE(offers.at(1).offerId, QByteArray("10"));
        QVERIFY(offers.at(0).bidValid && offers.at(0).valueDateValid);
        QCOMPARE(offers.at(0).time.timeSpec(), Qt::LocalTime);
        // The stored time is local, so it is converted back to UTC before comparing; otherwise the
        // result would depend on the time zone of the machine.
        QCOMPARE(offers.at(0).time.toUTC(), QDateTime(QDate(2025, 12, 9), QTime(6, 0), Qt::UTC));

        const auto &orders = bridge.orderTableModel()->records();
        QCOMPARE(orders.size(), 3);
        // Order 200 staying ahead of 30 and 4 shows that orders are not sorted by the number in
        // their id.
        QCOMPARE(orders.at(0).orderId, QByteArray("200"));
        QCOMPARE(orders.at(0).instrument, QByteArray("EUR/USD"));
        QCOMPARE(orders.at(1).instrument, QByteArray("USD/JPY"));
        QVERIFY(orders.at(2).instrument.isEmpty()); // its offer is unknown
        QVERIFY(orders.at(0).statusTime.isNull());
        QCOMPARE(bridge.tradeTableModel()->records().at(0).instrument, QByteArray("USD/JPY"));
        // An open time of 0 means no date and must give a null time, not the first day of the OLE
        // calendar.
        QVERIFY(bridge.tradeTableModel()->records().at(0).openTime.isNull());
    }

    // An offer update carries a whole state, but only some of it may be taken over. The cases
    // differ per field: bid and ask are marked and taken, digits is unmarked and ignored, and the
    // instrument is marked but empty and must not wipe the known name.
    void partialOfferUpdateTouchesOnlyChangedFields()
    {
        Tables t;
        t.fill<brokerconnect::OfferRow>(Offers, QVector<simbroker::OfferState>{offerState("1", "EUR/USD", 1.1)});
        BrokerConnectTableModel bridge;
        bridge.loadTables(t.manager);
        QSignalSpy updated(bridge.offerTableModel(), &OfferTableModel::updated);

        simbroker::OfferState changed = offerState("1", "", 1.2); // empty instrument, other digits
        changed.digits = 3;
        changed.pipCost = 0.2;
        const quint64 mask = (quint64(1) << simbroker::BidColumn) | (quint64(1) << simbroker::AskColumn)
                             | (quint64(1) << simbroker::InstrumentColumn);
        t.apply(makeEvent(simbroker::OffersTable, simbroker::RowUpdated, "1", changed, mask));
        QTRY_COMPARE(updated.count(), 1);
        const Offer stored = bridge.offerTableModel()->records().at(0);
        QCOMPARE(stored.bid, 1.2);
        QCOMPARE(stored.ask, 1.2002);
        QCOMPARE(stored.instrument, QByteArray("EUR/USD"));
        QCOMPARE(stored.digits, 5);
        // The mask has no bit for the pip cost, yet the new value has to arrive. It does not
        // follow the rule that keeps digits at 5.
        QCOMPARE(stored.pipCost, 0.2);
        // The signal must carry the merged offer as well, since a listener may read its argument
        // and never look in the store.
        QCOMPARE(updated.at(0).at(0).value<Offer>().bid, 1.2);
    }

    // Follows one order through insert, update and delete, then shows that the message table
    // reacts to inserts alone.
    void rowEventsReachStores()
    {
        Tables t;
        t.fill<brokerconnect::OfferRow>(Offers, QVector<simbroker::OfferState>{offerState("1", "EUR/USD", 1.1)});
        BrokerConnectTableModel bridge;
        bridge.loadTables(t.manager);
        QSignalSpy inserted(bridge.orderTableModel(), &OrderTableModel::inserted);
        QSignalSpy updated(bridge.orderTableModel(), &OrderTableModel::updated);
        QSignalSpy removed(bridge.orderTableModel(), &OrderTableModel::removed);

        t.apply(makeEvent(simbroker::OrdersTable, simbroker::RowInserted, "O1", orderState("O1", "1")));
        simbroker::OrderState changed = orderState("O1", "1");
        changed.rate = 1.3;
        t.apply(makeEvent(simbroker::OrdersTable, simbroker::RowUpdated, "O1", changed));
        // Waiting for the update is enough to check the insert too, because it was posted first.
        // The count of exactly 1 also shows that an insert does not emit updated.
        QTRY_COMPARE(updated.count(), 1);
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(bridge.orderTableModel()->records().at(0).rate, 1.3);
        QCOMPARE(bridge.orderTableModel()->records().at(0).instrument, QByteArray("EUR/USD"));
        t.apply(makeEvent(simbroker::OrdersTable, simbroker::RowDeleted, "O1", changed));
        QTRY_COMPARE(removed.count(), 1);
        QVERIFY(bridge.orderTableModel()->records().isEmpty());

        // Messages are subscribed for inserts only.
        simbroker::MessageState message;
        message.msgId = "M1";
        message.text = "hello";
        t.apply(makeEvent(simbroker::MessagesTable, simbroker::RowInserted, "M1", message));
        message.text = "changed";
        t.apply(makeEvent(simbroker::MessagesTable, simbroker::RowUpdated, "M1", message));
        // Events arrive in order: once a later insert is in, the update has been passed over.
        simbroker::MessageState later;
        later.msgId = "M2";
        later.text = "later";
        t.apply(makeEvent(simbroker::MessagesTable, simbroker::RowInserted, "M2", later));
        QTRY_COMPARE(bridge.messageTableModel()->records().size(), 2);
        QCOMPARE(bridge.messageTableModel()->records().at(0).text, QByteArray("hello"));
    }

    // Covers orders and trades that arrive before their offer. Their instrument stays empty until
    // offer 7 is inserted, and the bridge must then go back and fill it in both stores.
    void lateOfferFillsInstrument()
    {
        Tables t;
        t.fill<brokerconnect::OrderRow>(Orders, QVector<simbroker::OrderState>{orderState("O1", "7")});
        t.fill<brokerconnect::TradeRow>(Trades, QVector<simbroker::TradeState>{tradeState("T1", "7")});
        BrokerConnectTableModel bridge;
        bridge.loadTables(t.manager);
        QVERIFY(bridge.orderTableModel()->records().at(0).instrument.isEmpty());
        QSignalSpy orderUpdated(bridge.orderTableModel(), &OrderTableModel::updated);
        t.apply(makeEvent(simbroker::OffersTable, simbroker::RowInserted, "7", offerState("7", "XAU/USD", 2000)));
        // The change has to be announced through updated, or a view that already shows the order
        // would keep its empty instrument.
        QTRY_COMPARE(orderUpdated.count(), 1);
        QCOMPARE(orderUpdated.at(0).at(0).value<Order>().instrument, QByteArray("XAU/USD"));
        QCOMPARE(bridge.tradeTableModel()->records().at(0).instrument, QByteArray("XAU/USD"));
        // A later update keeps it.
        simbroker::OrderState changed = orderState("O1", "7");
        changed.rate = 2;
        t.apply(makeEvent(simbroker::OrdersTable, simbroker::RowUpdated, "O1", changed));
        // The updated state again has no instrument, so taking it over as it stands would blank
        // the name found earlier.
        QTRY_COMPARE(orderUpdated.count(), 2);
        QCOMPARE(bridge.orderTableModel()->records().at(0).instrument, QByteArray("XAU/USD"));
    }

    // Unloading must empty every store before it returns, with offers first. The shared list is
    // compared right after the call, without running the event loop, so a reset that came later
    // would fail here.
    void unloadResetsAllStoresOffersFirst()
    {
        Tables t;
        t.fill<brokerconnect::OfferRow>(Offers, QVector<simbroker::OfferState>{offerState("1", "EUR/USD", 1.1)});
        BrokerConnectTableModel bridge;
        bridge.loadTables(t.manager);
        QStringList resets;
        connect(bridge.offerTableModel(), &OfferTableModel::modelReset, this, [&] { resets << "offers"; });
        connect(bridge.accountTableModel(), &AccountTableModel::modelReset, this, [&] { resets << "accounts"; });
        connect(bridge.orderTableModel(), &OrderTableModel::modelReset, this, [&] { resets << "orders"; });
        connect(bridge.tradeTableModel(), &TradeTableModel::modelReset, this, [&] { resets << "trades"; });
        connect(bridge.closedTradeTableModel(), &ClosedTradeTableModel::modelReset, this, [&] { resets << "closed"; });
        connect(bridge.messageTableModel(), &MessageTableModel::modelReset, this, [&] { resets << "messages"; });
        connect(bridge.summaryTableModel(), &SummaryTableModel::modelReset, this, [&] { resets << "summary"; });
        bridge.unloadTables(t.manager);
        QCOMPARE(resets, (QStringList{"offers", "accounts", "orders", "trades", "closed", "messages", "summary"}));
        QVERIFY(bridge.offerTableModel()->records().isEmpty());
        // No longer subscribed: a bridge still loaded gets the next row, the unloaded one not.
        BrokerConnectTableModel witness;
        witness.loadTables(t.manager);
        t.apply(makeEvent(simbroker::OffersTable, simbroker::RowInserted, "2", offerState("2", "GBP/USD", 1.3)));
        // The table still holds offer 1, which the witness copies on loading; the inserted offer
        // makes two.
        QTRY_COMPARE(witness.offerTableModel()->records().size(), 2);
        QVERIFY(bridge.offerTableModel()->records().isEmpty());
    }

    // There is little to compare for the deleted bridge: the main check is that handling the
    // pending event does not crash.
    void eventsAfterBridgeIsGoneAreHarmless()
    {
        Tables t;
        // A second bridge on the same tables sees every event after the first one's: once it
        // holds both rows, whatever was posted to the deleted bridge has been dealt with.
        BrokerConnectTableModel survivor;
        survivor.loadTables(t.manager);
        // Created on the heap so that it can be destroyed in the middle of the test, between
        // posting an event and handling it.
        auto *bridge = new BrokerConnectTableModel;
        bridge->loadTables(t.manager);
        // A change already posted, then the bridge goes: the event must not reach it.
        t.apply(makeEvent(simbroker::OffersTable, simbroker::RowInserted, "1", offerState("1", "EUR/USD", 1.1)));
        delete bridge;
        t.apply(makeEvent(simbroker::OffersTable, simbroker::RowInserted, "2", offerState("2", "GBP/USD", 1.3)));
        QTRY_COMPARE(survivor.offerTableModel()->records().size(), 2);
        QCOMPARE(survivor.offerTableModel()->records().at(1).instrument, QByteArray("GBP/USD"));
    }

    void bridgesComeAndGoWhileTheTableChanges()
    {
        // Row events from another thread race with the bridge's destruction.
        Tables t;
        t.fill<brokerconnect::OfferRow>(Offers, QVector<simbroker::OfferState>{offerState("1", "EUR/USD", 1.1)});
        BrokerConnectTableModel survivor;
        survivor.loadTables(t.manager);
        // Written by this thread and read by the producer, so it has to be atomic. The lambda
        // captures it and the tables by reference, which is why the thread is joined before either
        // goes out of scope.
        std::atomic<bool> stop{false};
        std::thread producer([&] {
            const quint64 mask = quint64(1) << simbroker::BidColumn;
            // The bid moves by 0.00001 each turn and is the only marked column, so the empty
            // instrument leaves the stored name alone.
            for (int i = 0; !stop; ++i)
                t.apply(makeEvent(simbroker::OffersTable, simbroker::RowUpdated, "1", offerState("1", "", 1 + i * 1e-5),
                                  mask));
        });
        for (int i = 0; i < 200; ++i) {
            auto *bridge = new BrokerConnectTableModel;
            bridge->loadTables(t.manager);
            QCOMPARE(bridge->offerTableModel()->records().size(), 1);
            // Handles part of what the producer has posted while the new bridge is still alive, so
            // rounds end with events both delivered and pending.
            QCoreApplication::processEvents();
            // Odd rounds unload before deleting and even rounds delete a bridge that is still
            // loaded, so both ways out meet the race 100 times each.
            if (i % 2)
                bridge->unloadTables(t.manager);
            delete bridge;
        }
        stop = true;
        producer.join();
        // The tables still deliver: a last change reaches the bridge that stayed.
        t.apply(makeEvent(simbroker::OffersTable, simbroker::RowUpdated, "1", offerState("1", "", 2.0),
                          quint64(1) << simbroker::BidColumn));
        // The producer has been joined, so this change was posted after all of its events and the
        // wait ends with the survivor at 2.0.
        QTRY_COMPARE(survivor.offerTableModel()->records().at(0).bid, 2.0);
    }

    // Qt Test runs malformedDatesGiveNoDate once for each row added here. NaN and 1e300 matter
    // because neither fits an integer day count, so they have to be caught before any conversion
    // to one.
    void malformedDatesGiveNoDate_data()
    {
        QTest::addColumn<double>("ole");
        QTest::newRow("zero") << 0.0;
        QTest::newRow("sentinel") << 949998.0;
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("huge") << 1e300;
    }

    void malformedDatesGiveNoDate()
    {
        QFETCH(double, ole);
        simbroker::MessageState s;
        s.msgId = "M";
        s.time = ole;
        BCPtr<brokerconnect::MessageRow> row(new brokerconnect::MessageRow(s));
        QVERIFY(!toMessage(row).time.isValid());
        // A null row must convert to an empty record instead of being dereferenced.
        QVERIFY(toOffer(nullptr).offerId.isEmpty());
    }
};

VANTOREL_TEST_CLASS(tst_TableBridge)
#include "tst_TableBridge.moc"

/*
 * Checks the tables that hold orders, accounts and offers as sorted records. Tests feed a table
 * through slotInsert, slotUpdate, slotDelete or applyChanges, then read records() back and count
 * the inserted, updated, removed and modelReset signals. The helpers build records with known
 * values and list the ids in stored order. The tables are local to their tests, so the only thing
 * shared is the registration of the record types, which has to come first because spies and queued
 * connections carry records as meta types.
 */
#include "common/TestMain.h"

#include "session/AccountTableModel.h"
#include "session/OfferTableModel.h"
#include "session/OrderTableModel.h"
#include "session/RecordConversions.h"

#include <QMetaMethod>
#include <QSignalSpy>
#include <QTest>

using namespace haverlund::brokerconnect;

namespace {

Order order(const QByteArray &id, double rate = 1.0)
{
    Order o;
    o.orderId = id;
    o.rate = rate;
    return o;
}

// Builds an offer with these fields reported, so a later partial update has both a value and a set
// flag to leave alone. pipCost is filled in without a flag.
Offer offer(const QByteArray &id, const QByteArray &instrument)
{
    Offer o;
    o.offerId = id;
    o.offerIdValid = true;
    o.instrument = instrument;
    o.instrumentValid = true;
    o.bid = 1.1;
    o.bidValid = true;
    o.ask = 1.2;
    o.askValid = true;
    o.digits = 5;
    o.digitsValid = true;
    o.pipCost = 0.1;
    return o;
}

QList<QByteArray> ids(const OrderTableModel &store)
{
    QList<QByteArray> result;
    for (const Order &o : store.records())
        result << o.orderId;
    return result;
}

} // namespace

class tst_RecordStores : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the first test. Without the registration, a queued connection could not
    // copy an Order and a spy could not hand one back.
    void initTestCase() { registerRecordMetaTypes(); }

    void defaultRecordIsEmpty()
    {
        const Offer o;
        QVERIFY(o.offerId.isEmpty());
        QVERIFY(o.time.isNull());
        QCOMPARE(o.bid, 0.0);
        QVERIFY(!o.bidValid && !o.valueDateValid);
        const Order ord;
        QVERIFY(ord.statusTime.isNull() && ord.expireDate.isNull());
        QCOMPARE(ord.amount, 0);
        QVERIFY(!ord.netQuantity);
    }

    void sortedByBytes()
    {
        OrderTableModel store;
        QSignalSpy inserted(&store, &OrderTableModel::inserted);
        // Inserted out of order and with an empty id. Byte order is not number order: "100" and
        // "1000" come before "2", and the empty id comes first.
        for (const char *id : {"20", "3", "100", "", "1000", "2"})
            store.slotInsert(order(id));
        QCOMPARE(ids(store), (QList<QByteArray>{"", "100", "1000", "2", "20", "3"}));
        QCOMPARE(inserted.count(), 6);
        // Counting from 0 in the sorted list "", "100", "1000", "2", "20", the id "20" is at index
        // 4.
        QCOMPARE(store.findByRowId("20"), 4);
        QCOMPARE(store.findByRowId("21"), -1);
        // "10" is the beginning of "100" and "1000", so this fails if the search takes a prefix
        // for a match.
        QCOMPARE(store.findByRowId("10"), -1);
    }

    void secondInsertIsAnUpdate()
    {
        OrderTableModel store;
        store.slotInsert(order("7", 1.0));
        // The spies are made after the first insert, so they count only what the second insert of
        // id "7" emits.
        QSignalSpy inserted(&store, &OrderTableModel::inserted);
        QSignalSpy updated(&store, &OrderTableModel::updated);
        store.slotInsert(order("7", 2.0));
        QCOMPARE(inserted.count(), 0);
        QCOMPARE(updated.count(), 1);
        QCOMPARE(updated.at(0).at(0).value<Order>().rate, 2.0);
        QCOMPARE(store.records().size(), 1);
        QCOMPARE(store.records().at(0).rate, 2.0);
    }

    void unknownRowsAreIgnored()
    {
        AccountTableModel store;
        Account a;
        a.accountId = "A1";
        store.slotInsert(a);
        QSignalSpy updated(&store, &AccountTableModel::updated);
        QSignalSpy removed(&store, &AccountTableModel::removed);
        QSignalSpy inserted(&store, &AccountTableModel::inserted);
        // A2 was never inserted. Updating or deleting it must neither signal nor add a row, so A1
        // stays the only record.
        Account other;
        other.accountId = "A2";
        store.slotUpdate(other);
        store.slotDelete("A2");
        QCOMPARE(updated.count() + removed.count() + inserted.count(), 0);
        QCOMPARE(store.records().size(), 1);
    }

    void deleteKeepsOrderAndSignalsAfterChange()
    {
        OrderTableModel store;
        for (const char *id : {"1", "2", "3"})
            store.slotInsert(order(id));
        // Starts at -1 so that a signal that never came can't be mistaken for a size. The slot
        // reads the table while the signal is being emitted: 2 means the row had already gone, 3
        // would mean the signal came too early.
        int sizeSeen = -1;
        connect(&store, &OrderTableModel::removed, this, [&](const QByteArray &) { sizeSeen = store.records().size(); });
        QSignalSpy removed(&store, &OrderTableModel::removed);
        store.slotDelete("2");
        QCOMPARE(removed.count(), 1);
        QCOMPARE(removed.at(0).at(0).toByteArray(), QByteArray("2"));
        QCOMPARE(sizeSeen, 2);
        QCOMPARE(ids(store), (QList<QByteArray>{"1", "3"}));
    }

    void resetAlwaysSignals()
    {
        OrderTableModel store;
        QSignalSpy reset(&store, &OrderTableModel::modelReset);
        // The table is still empty here, and the reset signals all the same.
        store.reset();
        QCOMPARE(reset.count(), 1);
        store.slotInsert(order("1"));
        store.reset();
        QCOMPARE(reset.count(), 2);
        QVERIFY(store.records().isEmpty());
    }

    void offerPartialUpdate()
    {
        OfferTableModel store;
        store.slotInsert(offer("1", "EUR/USD"));
        QSignalSpy updated(&store, &OfferTableModel::updated);
        Offer change;
        change.bid = 1.3;
        change.bidValid = true;
        change.ask = 1.4;
        change.askValid = true;
        change.instrumentValid = true; // reported, but empty: no rename
        change.digits = 99;            // not reported
        change.pipCost = 0.2;
        // Merges by flag: bid and ask are taken over, and digits stays 5 because digitsValid is
        // not set. pipCost goes from 0.1 to 0.2 although no flag was set for it.
        store.applyChanges("1", change);
        QCOMPARE(updated.count(), 1);
        const Offer stored = store.records().at(0);
        QCOMPARE(stored.bid, 1.3);
        QCOMPARE(stored.ask, 1.4);
        QCOMPARE(stored.instrument, QByteArray("EUR/USD"));
        QVERIFY(stored.instrumentValid);
        QCOMPARE(stored.digits, 5);
        QCOMPARE(stored.pipCost, 0.2);
        QVERIFY(!stored.lowValid);
        QCOMPARE(updated.at(0).at(0).value<Offer>().bid, 1.3);

        // Flags are never cleared, and an unknown offer is not inserted.
        store.applyChanges("1", Offer());
        QVERIFY(store.records().at(0).bidValid);
        store.applyChanges("2", change);
        QCOMPARE(store.records().size(), 1);
        // Two signals in total: one for the first change and one for the empty change to offer
        // "1". The change to the unknown offer "2" adds none.
        QCOMPARE(updated.count(), 2);
    }

    void offerInsertReplacesWholeRecord()
    {
        OfferTableModel store;
        store.slotInsert(offer("1", "EUR/USD"));
        Offer replacement;
        replacement.offerId = "1";
        QSignalSpy updated(&store, &OfferTableModel::updated);
        // Unlike applyChanges, an insert with a known id keeps nothing of the old record, so
        // instrument and bid flag are gone.
        store.slotInsert(replacement);
        QCOMPARE(updated.count(), 1);
        QVERIFY(store.records().at(0).instrument.isEmpty());
        QVERIFY(!store.records().at(0).bidValid);
    }

    void offerLookups()
    {
        OfferTableModel store;
        store.slotInsert(offer("9", "XAU/USD"));
        store.slotInsert(offer("10", "XAU/USD"));
        store.slotInsert(offer("2", "EUR/USD"));
        // Two offers share the instrument. In byte order "10" comes before "9", so the first in
        // the table is found, not the first inserted.
        QCOMPARE(store.findByInstrument("XAU/USD")->offerId, QByteArray("10"));
        // The instrument is compared with its case; a failed lookup gives null.
        QVERIFY(!store.findByInstrument("xau/usd"));
        QCOMPARE(store.findByOfferId("2")->instrument, QByteArray("EUR/USD"));
        QVERIFY(!store.findByOfferId("3"));
    }

    void recordsTravelQueued()
    {
        OrderTableModel source;
        OrderTableModel target;
        connect(&source, &OrderTableModel::inserted, &target, &OrderTableModel::slotInsert, Qt::QueuedConnection);
        connect(&source, &OrderTableModel::updated, &target, &OrderTableModel::slotUpdate, Qt::QueuedConnection);
        // Queued calls and scripts see the record under its full name, not the template's parameter.
        QCOMPARE(QMetaMethod::fromSignal(&OrderTableModel::updated).methodSignature(),
                 QByteArray("updated(haverlund::brokerconnect::Order)"));
        source.slotInsert(order("5", 3.5));
        // Queued slots run only from the event loop, which QTRY_COMPARE keeps turning while it
        // waits.
        QTRY_COMPARE(target.records().size(), 1);
        QCOMPARE(target.records().at(0).rate, 3.5);
        source.slotUpdate(order("5", 4.25));
        QTRY_COMPARE(target.records().at(0).rate, 4.25);
        QVariant v = QVariant::fromValue(source.records().at(0));
        QCOMPARE(QByteArray(v.typeName()), QByteArray("haverlund::brokerconnect::Order"));
    }
};

VANTOREL_TEST_CLASS(tst_RecordStores)
#include "tst_RecordStores.moc"

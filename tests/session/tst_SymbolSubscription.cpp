/*
 * Runs the instrument category names, the symbol lookup and the subscription editor against a
 * logged-in session with a simulated broker. StoreOffers turns the session's offer store into a
 * table, OffersFilter narrows it by name and status, and SymbolLookup or SymbolSubscription sits
 * on top of both. Ticks set on the subscription's table stay pending until applyChanges() sends
 * them, and the tests then compare what the broker recorded with a count taken beforehand.
 * Requests and answers arrive through the event loop, so the tests wait on signals or conditions
 * before they compare.
 */
#include "common/TestMain.h"

#include "TradingFixture.h"

#include "session/InstrumentCategories.h"
#include "session/OfferTableModel.h"
#include "session/StoredPassword.h"
#include "session/SymbolLookup.h"
#include "session/SymbolSubscription.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QRegExp>

using namespace tradingtest;
using haverlund::brokerconnect::InstrumentCategories;
using haverlund::brokerconnect::OfferTableModel;
using haverlund::brokerconnect::setSessionPassphrase;
using haverlund::brokerconnect::SymbolLookup;
using haverlund::brokerconnect::SymbolSubscription;
using haverlund::brokerconnect::SymbolSubscriptionRequest;

namespace {

// The offers as the trading tables' list model shows them (the columns used here: 0 offer
// id, 1 instrument, 16 subscription status, 17 instrument type), over the session's store.
class StoreOffers : public QAbstractTableModel
{
public:
    explicit StoreOffers(OfferTableModel *store) : m_store(store)
    {
        // Any change in the store resets the whole model instead of naming the rows touched.
        // Indexes taken earlier are invalid afterwards, so look cells up again after anything that
        // may update the store.
        const auto refresh = [this] {
            beginResetModel();
            endResetModel();
        };
        connect(store, &OfferTableModel::inserted, this, refresh);
        connect(store, &OfferTableModel::updated, this, refresh);
        connect(store, &OfferTableModel::removed, this, refresh);
        connect(store, &OfferTableModel::modelReset, this, refresh);
    }
    // Valid parents get no rows or columns because the table is flat. The width of 22 must stay
    // above 17, or index() would return invalid indexes for the status and type columns.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : m_store->records().size(); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 22; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // Check state and alignment are not answered here, so the values the tests read for those
        // roles come from the models stacked above.
        if (role != Qt::DisplayRole && role != Qt::EditRole)
            return QVariant();
        const auto &offer = m_store->records().at(index.row());
        switch (index.column()) {
        case 0:
            return offer.offerId;
        case 1:
            return QString::fromLatin1(offer.instrument);
        case 16:
            return QString::fromLatin1(offer.subscriptionStatus);
        case 17:
            return offer.instrumentType;
        default:
            return QVariant();
        }
    }

private:
    // Not owned. The store belongs to the fixture's bridge, so each test declares its Fixture
    // first and this model is destroyed before it.
    OfferTableModel *m_store;
};

// The offers filter of the trading tables, as far as lookup and subscription rely on it:
// separators ignored in names, and a subscription-status pattern on column 16.
class OffersFilter : public QSortFilterProxyModel
{
    Q_OBJECT
    Q_PROPERTY(QRegExp filterSubscriptionStatus READ filterSubscriptionStatus WRITE setFilterSubscriptionStatus
                   NOTIFY filterSubscriptionStatusChanged)
public:
    QRegExp filterSubscriptionStatus() const { return m_status; }
    void setFilterSubscriptionStatus(QRegExp status)
    {
        // Setting an equal pattern neither refilters nor signals; the lookup test sets "T" twice
        // and expects one change.
        if (status == m_status)
            return;
        // The pattern is stored before invalidateFilter(), since filterAcceptsRow() reads it, and
        // the signal goes out last so that listeners see the rows already refiltered.
        m_status = status;
        invalidateFilter();
        emit filterSubscriptionStatusChanged(status);
    }
signals:
    void filterSubscriptionStatusChanged(QRegExp status);

protected:
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override
    {
        const QString status = sourceModel()->index(row, 16, parent).data().toString();
        // An empty pattern lets every status through. indexIn() looks for a match anywhere in the
        // text, so the pattern need not cover the whole status.
        if (!m_status.isEmpty() && m_status.indexIn(status) < 0)
            return false;
        QString name = sourceModel()->index(row, filterKeyColumn(), parent).data().toString();
        // Inside the brackets the bar is a plain character, so slash, bar and underscore are all
        // removed: "EUR/USD" is tested as "EURUSD".
        name.remove(QRegExp(QStringLiteral("[/|_]")));
        // The base class tests the name with its separators still in place, so a pattern typed as
        // "EUR/USD" matches as well as "eurusd" does.
        return filterRegExp().indexIn(name) >= 0 || QSortFilterProxyModel::filterAcceptsRow(row, parent);
    }

private:
    QRegExp m_status;
};

// Gives the display text of one column in the model's current row order. Callers expecting several
// rows sort the result, so that they do not depend on that order.
QStringList column(const QAbstractItemModel *model, int c)
{
    QStringList result;
    for (int r = 0; r < model->rowCount(); ++r)
        result << model->index(r, c).data().toString();
    return result;
}

// Searches column 0, which holds the name in the lookup and adapter models but the offer id in
// StoreOffers. A missing name gives -1, which leads to an invalid index with empty data, so the
// caller's comparison fails cleanly.
int rowOf(const QAbstractItemModel *model, const QString &instrument)
{
    for (int r = 0; r < model->rowCount(); ++r)
        if (model->index(r, 0).data().toString() == instrument)
            return r;
    return -1;
}

// The count must be taken before the action under test. With 3 requests recorded then and 5 now,
// this returns the last two; with nothing new it returns an empty list.
QList<simbroker::SimRequest> recordedSince(Fixture &f, int before)
{
    const auto all = f.broker->recordedRequests();
    return all.mid(before).toList();
}

} // namespace

class tst_SymbolSubscription : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function, so a passphrase set during one test does not
    // carry over into the next.
    void init() { setSessionPassphrase(QString()); }

    void categoryNames()
    {
        QCOMPARE(InstrumentCategories::name(1), QStringLiteral("Forex"));
        QCOMPARE(InstrumentCategories::name(2), QStringLiteral("CFD Indices"));
        QCOMPARE(InstrumentCategories::name(3), QStringLiteral("CFD Commodities"));
        QCOMPARE(InstrumentCategories::name(4), QStringLiteral("CFD Treasuries"));
        QCOMPARE(InstrumentCategories::name(5), QStringLiteral("CFD Bullion"));
        QCOMPARE(InstrumentCategories::name(7), QStringLiteral("FX Index"));
        // Type 6 has no name, so displayValue() falls back to the number itself. The lookup test
        // sees the same fallback as "6" for USDOLLAR.
        QVERIFY(InstrumentCategories::name(6).isEmpty());
        QCOMPARE(InstrumentCategories::displayValue(6), QVariant(6));
    }

    void lookupFindsInstrumentsByName()
    {
        Fixture f;
        QVERIFY(f.login());
        StoreOffers offers(f.bridge()->offerTableModel());
        auto *filter = new OffersFilter;
        // The filter is created without a parent and the lookup adopts it, so nothing here deletes
        // it.
        SymbolLookup lookup(&offers, filter);
        QCOMPARE(filter->parent(), &lookup);
        QAbstractItemModel *model = lookup.model();
        QCOMPARE(model->columnCount(), 2);
        QCOMPARE(model->rowCount(), 5);
        QCOMPARE(model->index(rowOf(model, "EUR/USD"), 1).data().toString(), QStringLiteral("Forex"));
        QCOMPARE(model->index(rowOf(model, "US30"), 1).data().toString(), QStringLiteral("CFD Indices"));
        QCOMPARE(model->index(rowOf(model, "USDOLLAR"), 1).data().toString(), QStringLiteral("6"));
        // 130 is Qt::AlignVCenter (128) plus Qt::AlignRight (2).
        QCOMPARE(model->index(0, 1).data(Qt::TextAlignmentRole).toInt(), 130);

        lookup.setFilterString("gbp");
        QStringList names = column(model, 0);
        names.sort();
        QCOMPARE(names, (QStringList{"EUR/GBP", "GBP/USD"}));
        // Matches only because OffersFilter drops the slash. One row is left, so symbolAt(0) is
        // the only valid position and both 1 and -1 must give an empty string.
        lookup.setFilterString("eurusd");
        QCOMPARE(column(model, 0), QStringList{"EUR/USD"});
        QCOMPARE(lookup.symbolAt(0), QStringLiteral("EUR/USD"));
        QVERIFY(lookup.symbolAt(1).isEmpty());
        QVERIFY(lookup.symbolAt(-1).isEmpty());

        // The name filter is cleared first, so the status pattern alone decides which rows remain.
        lookup.setFilterString(QString());
        QSignalSpy changed(filter, &OffersFilter::filterSubscriptionStatusChanged);
        lookup.setFilterSubscriptionStatus(QRegExp("T"));
        lookup.setFilterSubscriptionStatus(QRegExp("T"));
        QCOMPARE(changed.count(), 1);
        names = column(model, 0);
        names.sort();
        QCOMPARE(names, (QStringList{"EUR/USD", "US30"}));
    }

    void ticksBecomePendingEdits()
    {
        Fixture f;
        QVERIFY(f.login());
        StoreOffers offers(f.bridge()->offerTableModel());
        SymbolSubscription subscription(f.facade.get(), &offers, new OffersFilter);
        auto *table = subscription.tableModel();
        // Finds the status cell afresh on each call, so no index is kept across a model reset.
        const auto cell = [&](const char *instrument) {
            for (int r = 0; r < table->rowCount(); ++r)
                if (table->index(r, 1).data().toString() == QLatin1String(instrument))
                    return table->index(r, 16);
            return QModelIndex();
        };
        QCOMPARE(cell("EUR/USD").data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QCOMPARE(cell("GBP/USD").data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked)); // "V"
        QVERIFY(cell("EUR/USD").data().toString().isEmpty());
        QVERIFY(cell("EUR/USD").flags() & Qt::ItemIsUserCheckable);
        QCOMPARE(table->index(0, 17).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight));

        // Setting the state the offer already has is accepted but leaves nothing pending.
        QVERIFY(table->setData(cell("EUR/USD"), Qt::Checked, Qt::CheckStateRole));
        QVERIFY(!subscription.hasChanges());
        QVERIFY(table->setData(cell("EUR/USD"), Qt::Unchecked, Qt::CheckStateRole));
        // Edits are keyed by offer id, not by row or name, so they do not depend on sorting or
        // filtering. EUR/USD is offer "1".
        QCOMPARE(table->pendingChanges(), (QHash<QByteArray, int>{{"1", Qt::Unchecked}}));
        QCOMPARE(cell("EUR/USD").data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        // Going back to the store's own state removes the pending entry instead of recording a
        // second edit.
        QVERIFY(table->setData(cell("EUR/USD"), Qt::Checked, Qt::CheckStateRole));
        QVERIFY(!subscription.hasChanges());
        // A value that is not a check state is refused, and setData() returns false.
        QVERIFY(!table->setData(cell("GBP/USD"), QStringLiteral("yes"), Qt::CheckStateRole));
        QVERIFY(table->setData(cell("GBP/USD"), Qt::Checked, Qt::CheckStateRole));
        QCOMPARE(table->pendingChanges(), (QHash<QByteArray, int>{{"2", Qt::Checked}}));

        // The adapter shows instrument, status and category.
        QAbstractItemModel *model = subscription.model();
        QCOMPARE(model->columnCount(), 3);
        QCOMPARE(model->index(rowOf(model, "US30"), 2).data().toString(), QStringLiteral("CFD Indices"));
        QCOMPARE(model->index(0, 2).data(Qt::TextAlignmentRole).toInt(), 130);
        subscription.setFilterString("eur");
        QStringList names = column(model, 0);
        names.sort();
        QCOMPARE(names, (QStringList{"EUR/GBP", "EUR/USD"}));
    }

    void applyingSendsOneBatchThenTheMarginUpdate()
    {
        Fixture f;
        // The models exist before login here, so offers that arrive during it reach them through
        // the store's signals.
        StoreOffers offers(f.bridge()->offerTableModel());
        SymbolSubscription subscription(f.facade.get(), &offers, new OffersFilter);
        QSignalSpy finished(&subscription, &SymbolSubscription::finished);
        int before = f.broker->recordedRequests().size();
        QVERIFY(f.login());
        auto *table = subscription.tableModel();
        // Returns false both when the instrument is not shown and when the edit is refused, so one
        // QVERIFY covers either case.
        const auto tick = [&](const char *instrument, int state) {
            for (int r = 0; r < table->rowCount(); ++r)
                if (table->index(r, 1).data().toString() == QLatin1String(instrument))
                    return table->setData(table->index(r, 16), state, Qt::CheckStateRole);
            return false;
        };

        // Only unticks: "D" entries, no margin update.
        QVERIFY(tick("US30", Qt::Unchecked));
        before = f.broker->recordedRequests().size();
        subscription.applyChanges();
        // wait() notices only signals emitted after it starts, so the count is checked first in
        // case the batch has already finished.
        QVERIFY(finished.count() || finished.wait(kWait));
        // A margin update would leave as the batch finished: a request sent now goes after it.
        QPointer<SymbolSubscriptionRequest> marker = new SymbolSubscriptionRequest(f.facade->sessionClient());
        QSignalSpy markerDone(marker.data(), &SymbolSubscriptionRequest::finished);
        connect(marker.data(), &SymbolSubscriptionRequest::finished, marker.data(), &QObject::deleteLater);
        marker->send({QVariantMap{{"offerId", QByteArray("20")}, {"subscriptionStatus", "D"}}});
        QVERIFY(markerDone.count() || markerDone.wait(kWait));
        QList<simbroker::SimRequest> sent = recordedSince(f, before);
        // The batch and the marker make two. A margin update sent between them would raise the
        // count and take the marker's place at index 1.
        QCOMPARE(sent.size(), 2);
        QCOMPARE(textOf(sent.at(1), 1), QByteArray("SetSubscriptionStatus"));
        sent.removeLast();
        QCOMPARE(keysOf(sent.at(0)), QList<int>{1});
        QCOMPARE(textOf(sent.at(0), 1), QByteArray("SetSubscriptionStatus"));
        QCOMPARE(sent.at(0).children.size(), 1);
        // In each entry, field 26 carries the status and field 3 the offer id; "20" is US30.
        QCOMPARE(keysOf(sent.at(0).children.at(0)), (QList<int>{1, 26, 3}));
        QCOMPARE(textOf(sent.at(0).children.at(0), 26), QByteArray("D"));
        QCOMPARE(textOf(sent.at(0).children.at(0), 3), QByteArray("20"));
        // The store is polled for the new status, because the batch finishing does not by itself
        // show that the store has been updated.
        QVERIFY(QTest::qWaitFor(
            [&] {
                for (const auto &o : f.bridge()->offerTableModel()->records())
                    if (o.offerId == "20")
                        return o.subscriptionStatus == "D";
                return false;
            },
            kWait));

        // A tick among them: the margin update follows the batch.
        QVERIFY(tick("GBP/USD", Qt::Checked));
        finished.clear();
        before = f.broker->recordedRequests().size();
        subscription.applyChanges();
        QVERIFY(finished.count() || finished.wait(kWait));
        // The margin update may still be on its way when finished arrives, so the test waits for
        // the second request to be recorded.
        QVERIFY(QTest::qWaitFor([&] { return recordedSince(f, before).size() == 2; }, kWait));
        sent = recordedSince(f, before);
        QCOMPARE(sent.at(0).children.size(), 2); // the pending untick is kept and sent again
        QStringList entries;
        for (const auto &c : sent.at(0).children)
            entries << QString::fromLatin1(textOf(c, 3) + "=" + textOf(c, 26));
        // Pending edits sit in a QHash, which has no fixed order, so the entries are sorted before
        // comparing.
        entries.sort();
        QCOMPARE(entries, (QStringList{"20=D", "2=T"}));
        QCOMPARE(keysOf(sent.at(1)), QList<int>{1});
        QCOMPARE(textOf(sent.at(1), 1), QByteArray("UpdateMarginRequirements"));
        QCOMPARE(finished.count(), 1);
    }

    void refusedChildrenStillFinish()
    {
        Fixture f;
        QVERIFY(f.login());
        StoreOffers offers(f.bridge()->offerTableModel());
        SymbolSubscription subscription(f.facade.get(), &offers, new OffersFilter);
        QSignalSpy finished(&subscription, &SymbolSubscription::finished);
        auto *table = subscription.tableModel();
        // Each row is set to the opposite of its current state, which makes every offer a pending
        // edit.
        for (int r = 0; r < table->rowCount(); ++r)
            QVERIFY(table->setData(table->index(r, 16),
                                   table->index(r, 16).data(Qt::CheckStateRole).toInt() == Qt::Checked ? Qt::Unchecked
                                                                                                       : Qt::Checked,
                                   Qt::CheckStateRole));
        f.broker->failNextRequests("SetSubscriptionStatus", 2, QStringLiteral("Not now"));
        QSignalSpy orderFailed(f.facade.get(), &QBrokerConnect::orderFailed);
        // Counted after login and the edits, so that only records added by applying the changes
        // would show up.
        const int logged = f.records->records.size();
        subscription.applyChanges();
        QVERIFY(finished.count() || finished.wait(kWait));
        QCOMPARE(finished.count(), 1);
        // Refused subscription changes must end in a single finished signal, without being
        // reported as failed orders or adding a record.
        QCOMPARE(orderFailed.count(), 0);
        QCOMPARE(f.records->records.size(), logged);
    }

    void nothingIsSentWhenNotReady()
    {
        Fixture f;
        StoreOffers offers(f.bridge()->offerTableModel());
        SymbolSubscription subscription(f.facade.get(), &offers, new OffersFilter);
        QSignalSpy finished(&subscription, &SymbolSubscription::finished);
        subscription.applyChanges(); // no edits, not connected
        QVERIFY(f.login());
        subscription.applyChanges(); // no edits
        // Whatever it queued has run once a call queued after it has.
        bool flushed = false;
        QMetaObject::invokeMethod(&subscription, [&flushed] { flushed = true; }, Qt::QueuedConnection);
        QTRY_VERIFY(flushed);
        QCOMPARE(finished.count(), 0);

        // No batch can be built: the request still ends, and goes.
        f.session->noFactory = true;
        const int before = f.broker->recordedRequests().size();
        QPointer<SymbolSubscriptionRequest> request = new SymbolSubscriptionRequest(f.facade->sessionClient());
        QSignalSpy requestFinished(request.data(), &SymbolSubscriptionRequest::finished);
        // Connected before send(), so the request is deleted however early it ends. The QPointer
        // then turns null, while the spy keeps its count.
        connect(request.data(), &SymbolSubscriptionRequest::finished, request.data(), &QObject::deleteLater);
        request->send({QVariantMap{{"offerId", QByteArray("1")}, {"subscriptionStatus", "D"}}});
        QVERIFY(!request->isSent());
        QVERIFY(QTest::qWaitFor([&] { return request.isNull(); }, kWait));
        QCOMPARE(requestFinished.count(), 1);

        auto *table = subscription.tableModel();
        // Relies on row 0 being ticked beforehand. Otherwise nothing would be pending, and
        // applyChanges() emits no finished signal without edits, as checked above.
        QVERIFY(table->setData(table->index(0, 16), Qt::Unchecked, Qt::CheckStateRole));
        subscription.applyChanges();
        QVERIFY(finished.count() || finished.wait(kWait));
        QCOMPARE(f.broker->recordedRequests().size(), before);
        QVERIFY(!haverlund::brokerconnect::sendUpdateMarginRequirements(f.facade->sessionClient()));
        f.session->noFactory = false;
        // Anything the unsent batch had left queued would reach the broker before this one.
        QVERIFY(haverlund::brokerconnect::sendUpdateMarginRequirements(f.facade->sessionClient()));
        // The emptiness check must come first, because last() may not be called on an empty list.
        auto marginUpdateIn = [&] {
            const auto sent = recordedSince(f, before);
            return !sent.isEmpty() && textOf(sent.last(), 1) == "UpdateMarginRequirements";
        };
        QVERIFY(vantorel::test::waitOnAnswers(f.facade->sessionClient(), marginUpdateIn, kWait));
        // Exactly one more request than before: the margin update, and nothing from the attempts
        // made while no batch could be built.
        QCOMPARE(f.broker->recordedRequests().size(), before + 1);
    }
};

// The .moc include has to stay at the end, because the Q_OBJECT classes are defined in this source
// file and their generated code needs the full definitions.
VANTOREL_TEST_CLASS(tst_SymbolSubscription)
#include "tst_SymbolSubscription.moc"

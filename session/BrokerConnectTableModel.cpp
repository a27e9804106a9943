/*
 * Mirrors the broker's tables into one store per table. loadTables() subscribes a listener and
 * then reads the rows already there; later changes reach the listener, which queues them for the
 * queuedInsert(), queuedUpdate() and queuedRemove() functions. These choose the store by table
 * type, and inserts share insertRow() with the first fill. Orders, trades and closed trades get
 * their instrument name from the offer store, whichever of the two comes first. unloadTables()
 * ends the subscriptions and empties the stores.
 */
#include "session/BrokerConnectTableModel.h"

#include "session/AccountTableModel.h"
#include "session/ClosedTradeTableModel.h"
#include "session/MessageTableModel.h"
#include "session/OfferTableModel.h"
#include "session/OrderTableModel.h"
#include "session/RecordConversions.h"
#include "session/SummaryTableModel.h"
#include "session/TradeTableModel.h"

namespace haverlund::brokerconnect {

namespace {

// One table and the kinds of change to listen for. Only the first `count` entries of `kinds` are
// meant: for Messages that is one, and the other two are mere filler.
struct Subscription {
    BCTable table;
    int count;
    BCTableUpdateType kinds[3];
};

// Messages are never changed or removed by the broker; accounts and closed trades only go
// with the reset on disconnection.
const Subscription kSubscriptions[] = {
    {BCTable::Offers, 3, {Insert, Update, Delete}}, {BCTable::Accounts, 2, {Insert, Update}},
    {BCTable::Orders, 3, {Insert, Update, Delete}}, {BCTable::Trades, 3, {Insert, Update, Delete}},
    {BCTable::ClosedTrades, 2, {Insert, Update}}, {BCTable::Messages, 1, {Insert}},
    {BCTable::Summary, 3, {Insert, Update, Delete}},
};

// Offers come first, so that the orders and trades read after them find their instrument at once.
const BCTable kFillOrder[] = {BCTable::Offers, BCTable::Accounts, BCTable::Orders, BCTable::Trades, BCTable::ClosedTrades, BCTable::Messages, BCTable::Summary};

// Looks up the instrument by the record's offer id. When the offer is not there yet the record is
// stored as it came, and fillMissingInstrument() completes it later.
template <typename Store, typename Record>
void insertWithInstrument(Store *store, const OfferTableModel *offers, Record record)
{
    if (const Offer *offer = offers->findByOfferId(record.offerId))
        record.instrument = offer->instrument;
    store->slotInsert(record);
}

// A name already stored wins over a new lookup, so a record keeps its instrument even after its
// offer was deleted. The offers are asked only when the record is not stored or its name is still
// empty.
template <typename Store, typename Record>
void updateKeepingInstrument(Store *store, const OfferTableModel *offers, Record record)
{
    const int at = store->findByRowId(rowIdOf(record));
    if (at >= 0 && !store->records().at(at).instrument.isEmpty())
        record.instrument = store->records().at(at).instrument;
    else if (const Offer *offer = offers->findByOfferId(record.offerId))
        record.instrument = offer->instrument; // its offer came after it
    store->slotUpdate(record);
}

template <typename Store>
void fillMissingInstrument(Store *store, const QByteArray &offerId, const QByteArray &instrument)
{
    for (int i = 0; i < store->records().size(); ++i) {
        const auto &stored = store->records().at(i);
        if (stored.instrument.isEmpty() && stored.offerId == offerId) {
            // A copy is changed, as `stored` refers into the list that slotUpdate() is about to
            // work on.
            auto record = stored;
            record.instrument = instrument;
            store->slotUpdate(record);
        }
    }
}

} // namespace

// The row is used only after this call has returned, so a reference to it is held and the id is
// copied; the queued function carries both by value.
void BrokerConnectTableModel::TableListener::onAdded(const char *rowID, IBCRow *row)
{
    BCPtr<IBCRow> held = BCPtr<IBCRow>::retain(row);
    const QByteArray id(rowID);
    m_target.queue([id, held](BrokerConnectTableModel *target) { target->queuedInsert(id, held); });
}

void BrokerConnectTableModel::TableListener::onChanged(const char *rowID, IBCRow *row)
{
    BCPtr<IBCRow> held = BCPtr<IBCRow>::retain(row);
    const QByteArray id(rowID);
    m_target.queue([id, held](BrokerConnectTableModel *target) { target->queuedUpdate(id, held); });
}

// A removal needs only the id and the table, so the type is read now and the row is not held. A
// null row gives TableUnknown.
void BrokerConnectTableModel::TableListener::onDeleted(const char *rowID, IBCRow *row)
{
    const int tableType = row ? int(row->getTableType()) : int(TableUnknown);
    const QByteArray id(rowID);
    m_target.queue([id, tableType](BrokerConnectTableModel *target) { target->queuedRemove(id, tableType); });
}

void BrokerConnectTableModel::TableListener::onStatusChanged(BCTableStatus)
{
}

BrokerConnectTableModel::BrokerConnectTableModel(QObject *parent)
    : QObject(parent)
    , m_listener(new TableListener(this))
{
    registerRecordMetaTypes();
    // The stores are children of this object and are deleted with it.
    m_accounts = new AccountTableModel(this);
    m_orders = new OrderTableModel(this);
    m_offers = new OfferTableModel(this);
    m_trades = new TradeTableModel(this);
    m_closedTrades = new ClosedTradeTableModel(this);
    m_messages = new MessageTableModel(this);
    m_summaries = new SummaryTableModel(this);
}

BrokerConnectTableModel::~BrokerConnectTableModel()
{
    // The SDK may still call the listener: cut it off first, then stop the subscriptions.
    m_listener->detach();
    if (m_tableManager)
        subscribe(m_tableManager, false);
    // Comes last because unsubscribing still passes the listener to the tables.
    m_listener->release();
}

// Switches on and off by the same list, so that what was subscribed is also what gets
// unsubscribed. A table the manager does not give is skipped.
void BrokerConnectTableModel::subscribe(IBCTableManager *tableManager, bool on)
{
    for (const Subscription &subscription : kSubscriptions) {
        BCPtr<IBCTable> table = tableManager->getTable(subscription.table);
        if (!table)
            continue;
        for (int i = 0; i < subscription.count; ++i) {
            const BCTableUpdateType kind = subscription.kinds[i];
            if (on)
                table->subscribeUpdate(kind, m_listener);
            else
                table->unsubscribeUpdate(kind, m_listener);
        }
    }
}

void BrokerConnectTableModel::loadTables(IBCTableManager *tableManager)
{
    // Without a manager nothing changes: an earlier load stays subscribed and its records stay.
    if (!tableManager)
        return;
    // A second load without an unload in between (a reconnection reusing the manager, or a
    // new manager) must not leave the old subscriptions behind.
    if (m_tableManager)
        subscribe(m_tableManager, false);
    m_tableManager = BCPtr<IBCTableManager>::retain(tableManager);
    // Subscribing before the fill means that a change during the reading is not missed. The price
    // is that a row can arrive twice, once from the fill and once from the listener.
    subscribe(tableManager, true);

    for (BCTable type : kFillOrder) {
        BCPtr<IBCTable> table = tableManager->getTable(type);
        if (!table)
            continue;
        IBCTableIterator iterator;
        IBCRow *raw = nullptr;
        while (table->getNextGenericRow(iterator, raw) && raw) {
            BCPtr<IBCRow> row(raw);
            insertRow(row);
        }
    }
    // Queued, so that the signal comes from the event loop after this function has returned.
    QMetaObject::invokeMethod(this, [this] { emit tablesLoaded(); }, Qt::QueuedConnection);
}

void BrokerConnectTableModel::unloadTables(IBCTableManager *tableManager)
{
    if (tableManager)
        subscribe(tableManager, false);
    // Covers a manager other than the one loaded, and a null argument: in both cases the held
    // manager still has the subscriptions from loadTables(). When the two are the same, the call
    // above has done it already.
    if (m_tableManager && m_tableManager.get() != tableManager)
        subscribe(m_tableManager, false);
    m_tableManager.reset();
    m_offers->reset();
    m_accounts->reset();
    m_orders->reset();
    m_trades->reset();
    m_closedTrades->reset();
    m_messages->reset();
    m_summaries->reset();
}

// The table type decides which row interface the cast may use, so each case must pair its type
// with the matching row class and store.
void BrokerConnectTableModel::insertRow(IBCRow *row)
{
    switch (row->getTableType()) {
    case BCTable::Offers: {
        Offer offer = toOffer(static_cast<IBCOfferTableRow *>(row));
        // Has to be asked before the insert, after which the offer would be found anyway. It
        // spares a pass over three stores when a known offer is inserted again.
        const bool isNew = m_offers->findByRowId(offer.offerId) < 0;
        const QByteArray offerId = offer.offerId;
        const QByteArray instrument = offer.instrument;
        m_offers->slotInsert(offer);
        // BCTable::Orders and trades that came before their offer get its instrument now.
        if (isNew && !instrument.isEmpty())
            fillInstruments(offerId, instrument);
        break;
    }
    case BCTable::Accounts:
        m_accounts->slotInsert(toAccount(static_cast<IBCAccountTableRow *>(row)));
        break;
    case BCTable::Orders:
        insertWithInstrument(m_orders, m_offers, toOrder(static_cast<IBCOrderTableRow *>(row)));
        break;
    case BCTable::Trades:
        insertWithInstrument(m_trades, m_offers, toTrade(static_cast<IBCTradeTableRow *>(row)));
        break;
    case BCTable::ClosedTrades:
        insertWithInstrument(m_closedTrades, m_offers, toClosedTrade(static_cast<IBCClosedTradeTableRow *>(row)));
        break;
    case BCTable::Messages:
        m_messages->slotInsert(toMessage(static_cast<IBCMessageTableRow *>(row)));
        break;
    case BCTable::Summary:
        m_summaries->slotInsert(toSummary(static_cast<IBCSummaryTableRow *>(row)));
        break;
    default:
        break;
    }
}

// Covers the stores whose records name an offer. If an order for offer 7 came first, its
// instrument is empty; when offer 7 arrives as EUR/USD, the order is updated with that name.
// Records that have a name are left alone.
void BrokerConnectTableModel::fillInstruments(const QByteArray &offerId, const QByteArray &instrument)
{
    fillMissingInstrument(m_orders, offerId, instrument);
    fillMissingInstrument(m_trades, offerId, instrument);
    fillMissingInstrument(m_closedTrades, offerId, instrument);
}

// The id is not needed here, because the record is converted from the row itself.
void BrokerConnectTableModel::queuedInsert(QByteArray, BCPtr<IBCRow> rowData)
{
    if (rowData)
        insertRow(rowData);
}

void BrokerConnectTableModel::queuedUpdate(QByteArray rowID, BCPtr<IBCRow> rowData)
{
    if (!rowData)
        return;
    IBCRow *row = rowData;
    switch (row->getTableType()) {
    case BCTable::Offers:
        // Offers are updated from the row directly, while the other tables convert it to a record
        // first.
        m_offers->updateFromRow(rowID, static_cast<IBCOfferTableRow *>(row));
        break;
    case BCTable::Accounts:
        m_accounts->slotUpdate(toAccount(static_cast<IBCAccountTableRow *>(row)));
        break;
    case BCTable::Orders:
        // Orders, trades and closed trades go through the helper so that an update does not lose
        // the instrument found earlier.
        updateKeepingInstrument(m_orders, m_offers, toOrder(static_cast<IBCOrderTableRow *>(row)));
        break;
    case BCTable::Trades:
        updateKeepingInstrument(m_trades, m_offers, toTrade(static_cast<IBCTradeTableRow *>(row)));
        break;
    case BCTable::ClosedTrades:
        updateKeepingInstrument(m_closedTrades, m_offers,
                                toClosedTrade(static_cast<IBCClosedTradeTableRow *>(row)));
        break;
    case BCTable::Messages:
        m_messages->slotUpdate(toMessage(static_cast<IBCMessageTableRow *>(row)));
        break;
    case BCTable::Summary:
        m_summaries->slotUpdate(toSummary(static_cast<IBCSummaryTableRow *>(row)));
        break;
    default:
        break;
    }
}

// Works from the id and type that onDeleted() noted, without the row.
void BrokerConnectTableModel::queuedRemove(QByteArray rowID, int tableType)
{
    switch (tableType) {
    case BCTable::Offers:
        // Orders and trades that already have their instrument keep it, since the name was copied
        // into them.
        m_offers->slotDelete(rowID);
        break;
    case BCTable::Accounts:
        m_accounts->slotDelete(rowID);
        break;
    case BCTable::Orders:
        m_orders->slotDelete(rowID);
        break;
    case BCTable::Trades:
        m_trades->slotDelete(rowID);
        break;
    case BCTable::ClosedTrades:
        m_closedTrades->slotDelete(rowID);
        break;
    case BCTable::Messages:
        m_messages->slotDelete(rowID);
        break;
    case BCTable::Summary:
        m_summaries->slotDelete(rowID);
        break;
    default:
        break;
    }
}

} // namespace haverlund::brokerconnect

/*
 * Feeds the seven record stores from the SDK's tables by two paths: loadTables() reads the rows
 * already there, and the listener queues later row events to the bridge. Both paths put new rows
 * through insertRow(), which converts a row by its table type and hands it to its store. Orders,
 * trades and closed trades take their instrument name from the offer store, whichever of the two
 * arrives first. Subscriptions last from loadTables() until unloadTables(), the next load or the
 * destructor.
 */
#include "session/ForexConnectTableModel.h"

#include "session/AccountTableModel.h"
#include "session/ClosedTradeTableModel.h"
#include "session/MessageTableModel.h"
#include "session/OfferTableModel.h"
#include "session/OrderTableModel.h"
#include "session/RecordConversions.h"
#include "session/SummaryTableModel.h"
#include "session/TradeTableModel.h"

namespace haverlund::forexconnect {

namespace {

// The first count entries of kinds are the events wanted from the table; the rest are zero-filled
// and must not be read, which is why subscribe() loops to count.
struct Subscription {
    O2GTable table;
    int count;
    O2GTableUpdateType kinds[3];
};

// Messages are never changed or removed by the broker; accounts and closed trades only go
// with the reset on disconnection.
const Subscription kSubscriptions[] = {
    {O2GTable::Offers, 3, {Insert, Update, Delete}}, {O2GTable::Accounts, 2, {Insert, Update}},
    {O2GTable::Orders, 3, {Insert, Update, Delete}}, {O2GTable::Trades, 3, {Insert, Update, Delete}},
    {O2GTable::ClosedTrades, 2, {Insert, Update}}, {O2GTable::Messages, 1, {Insert}},
    {O2GTable::Summary, 3, {Insert, Update, Delete}},
};

// Offers must stay first: the rows read after them look up their instrument in the offer store.
const O2GTable kFillOrder[] = {O2GTable::Offers, O2GTable::Accounts, O2GTable::Orders, O2GTable::Trades, O2GTable::ClosedTrades, O2GTable::Messages, O2GTable::Summary};

// When the offer isn't known yet, the record is stored as converted, and fillInstruments()
// completes it once the offer is inserted.
template <typename Store, typename Record>
void insertWithInstrument(Store *store, const OfferTableModel *offers, Record record)
{
    if (const Offer *offer = offers->findByOfferId(record.offerId))
        record.instrument = offer->instrument;
    store->slotInsert(record);
}

// An update replaces the whole record, so the instrument already stored is carried over first.
// Only when the row is unknown or its instrument is empty does the offer store get asked.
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

// Goes through slotUpdate() instead of writing to the record directly, so that the store can
// announce the change. Records that already have an instrument are left alone, even when the offer
// id matches.
template <typename Store>
void fillMissingInstrument(Store *store, const QByteArray &offerId, const QByteArray &instrument)
{
    for (int i = 0; i < store->records().size(); ++i) {
        const auto &stored = store->records().at(i);
        if (stored.instrument.isEmpty() && stored.offerId == offerId) {
            // A copy is needed, since the store hands out its records read-only.
            auto record = stored;
            record.instrument = instrument;
            store->slotUpdate(record);
        }
    }
}

} // namespace

// Runs on an SDK thread, while the lambda runs later on the bridge's. The row is therefore
// retained and the id copied into a QByteArray, because the SDK's pointers need not outlive this
// callback.
void ForexConnectTableModel::TableListener::onAdded(const char *rowID, IO2GRow *row)
{
    O2G2Ptr<IO2GRow> held = O2G2Ptr<IO2GRow>::retain(row);
    const QByteArray id(rowID);
    m_target.queue([id, held](ForexConnectTableModel *target) { target->queuedInsert(id, held); });
}

void ForexConnectTableModel::TableListener::onChanged(const char *rowID, IO2GRow *row)
{
    O2G2Ptr<IO2GRow> held = O2G2Ptr<IO2GRow>::retain(row);
    const QByteArray id(rowID);
    m_target.queue([id, held](ForexConnectTableModel *target) { target->queuedUpdate(id, held); });
}

// Removal needs only the table and the id, so the type is read now and the row is not kept alive
// for the queue.
void ForexConnectTableModel::TableListener::onDeleted(const char *rowID, IO2GRow *row)
{
    const int tableType = row ? int(row->getTableType()) : int(TableUnknown);
    const QByteArray id(rowID);
    m_target.queue([id, tableType](ForexConnectTableModel *target) { target->queuedRemove(id, tableType); });
}

// Status changes are not passed on; the bridge works from row events and its own read of the
// tables.
void ForexConnectTableModel::TableListener::onStatusChanged(O2GTableStatus)
{
}

// The listener exists before the stores do, which is fine because nothing is subscribed until
// loadTables(). The stores are children of the bridge, so QObject deletes them with it.
ForexConnectTableModel::ForexConnectTableModel(QObject *parent)
    : QObject(parent)
    , m_listener(new TableListener(this))
{
    registerRecordMetaTypes();
    m_accounts = new AccountTableModel(this);
    m_orders = new OrderTableModel(this);
    m_offers = new OfferTableModel(this);
    m_trades = new TradeTableModel(this);
    m_closedTrades = new ClosedTradeTableModel(this);
    m_messages = new MessageTableModel(this);
    m_summaries = new SummaryTableModel(this);
}

ForexConnectTableModel::~ForexConnectTableModel()
{
    // The SDK may still call the listener: cut it off first, then stop the subscriptions.
    m_listener->detach();
    if (m_tableManager)
        subscribe(m_tableManager, false);
    // The listener is reference-counted, so the bridge gives up its own reference instead of
    // deleting an object the SDK may still hold.
    m_listener->release();
}

// Switching on and off walks the same list, so each subscription made has its matching
// unsubscribe. A table the manager doesn't return is skipped.
void ForexConnectTableModel::subscribe(IO2GTableManager *tableManager, bool on)
{
    for (const Subscription &subscription : kSubscriptions) {
        O2G2Ptr<IO2GTable> table = tableManager->getTable(subscription.table);
        if (!table)
            continue;
        for (int i = 0; i < subscription.count; ++i) {
            const O2GTableUpdateType kind = subscription.kinds[i];
            if (on)
                table->subscribeUpdate(kind, m_listener);
            else
                table->unsubscribeUpdate(kind, m_listener);
        }
    }
}

void ForexConnectTableModel::loadTables(IO2GTableManager *tableManager)
{
    if (!tableManager)
        return;
    // A second load without an unload in between (a reconnection reusing the manager, or a
    // new manager) must not leave the old subscriptions behind.
    if (m_tableManager)
        subscribe(m_tableManager, false);
    m_tableManager = O2G2Ptr<IO2GTableManager>::retain(tableManager);
    // Subscribing comes before the fill, so a row added while the tables are being read is not
    // lost. Such a row can arrive twice, once from the fill and once from the queue, and the
    // stores have to accept that.
    subscribe(tableManager, true);

    for (O2GTable type : kFillOrder) {
        O2G2Ptr<IO2GTable> table = tableManager->getTable(type);
        if (!table)
            continue;
        IO2GTableIterator iterator;
        IO2GRow *raw = nullptr;
        while (table->getNextGenericRow(iterator, raw) && raw) {
            // The iterator hands over a reference with each row, which this pointer takes on and
            // releases; the rows in the listener's callbacks are only borrowed and need retain().
            O2G2Ptr<IO2GRow> row(raw);
            insertRow(row);
        }
    }
    // Queued so that receivers run after loadTables() has returned to its caller. With this as the
    // context object, the call is dropped if the bridge is destroyed first.
    QMetaObject::invokeMethod(this, [this] { emit tablesLoaded(); }, Qt::QueuedConnection);
}

// The manager passed in may be null or differ from the one loaded. With null, only the stored
// manager is unsubscribed; with a different one, both are; with the same one, it is done once.
void ForexConnectTableModel::unloadTables(IO2GTableManager *tableManager)
{
    if (tableManager)
        subscribe(tableManager, false);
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

// The table type decides the static_cast, so each case must cast to the row class of its own
// table; a wrong pairing would compile and misread the row.
void ForexConnectTableModel::insertRow(IO2GRow *row)
{
    switch (row->getTableType()) {
    case O2GTable::Offers: {
        Offer offer = toOffer(static_cast<IO2GOfferTableRow *>(row));
        // Must be asked before slotInsert(), after which the offer would be found every time. An
        // offer's row id is its offer id. If offer 7 arrives after an order that refers to it,
        // isNew is true and the order gets its instrument; a repeated insert of offer 7 skips the
        // scan.
        const bool isNew = m_offers->findByRowId(offer.offerId) < 0;
        const QByteArray offerId = offer.offerId;
        const QByteArray instrument = offer.instrument;
        m_offers->slotInsert(offer);
        // O2GTable::Orders and trades that came before their offer get its instrument now.
        if (isNew && !instrument.isEmpty())
            fillInstruments(offerId, instrument);
        break;
    }
    case O2GTable::Accounts:
        m_accounts->slotInsert(toAccount(static_cast<IO2GAccountTableRow *>(row)));
        break;
    case O2GTable::Orders:
        insertWithInstrument(m_orders, m_offers, toOrder(static_cast<IO2GOrderTableRow *>(row)));
        break;
    case O2GTable::Trades:
        insertWithInstrument(m_trades, m_offers, toTrade(static_cast<IO2GTradeTableRow *>(row)));
        break;
    case O2GTable::ClosedTrades:
        insertWithInstrument(m_closedTrades, m_offers, toClosedTrade(static_cast<IO2GClosedTradeTableRow *>(row)));
        break;
    case O2GTable::Messages:
        m_messages->slotInsert(toMessage(static_cast<IO2GMessageTableRow *>(row)));
        break;
    case O2GTable::Summary:
        m_summaries->slotInsert(toSummary(static_cast<IO2GSummaryTableRow *>(row)));
        break;
    default:
        break;
    }
}

void ForexConnectTableModel::fillInstruments(const QByteArray &offerId, const QByteArray &instrument)
{
    fillMissingInstrument(m_orders, offerId, instrument);
    fillMissingInstrument(m_trades, offerId, instrument);
    fillMissingInstrument(m_closedTrades, offerId, instrument);
}

// The id is not needed here, as the converted record carries its own.
void ForexConnectTableModel::queuedInsert(QByteArray, O2G2Ptr<IO2GRow> rowData)
{
    if (rowData)
        insertRow(rowData);
}

void ForexConnectTableModel::queuedUpdate(QByteArray rowID, O2G2Ptr<IO2GRow> rowData)
{
    if (!rowData)
        return;
    IO2GRow *row = rowData;
    switch (row->getTableType()) {
    case O2GTable::Offers:
        // Offers alone are not converted to a full record here; their store takes the row itself
        // along with the id.
        m_offers->updateFromRow(rowID, static_cast<IO2GOfferTableRow *>(row));
        break;
    case O2GTable::Accounts:
        m_accounts->slotUpdate(toAccount(static_cast<IO2GAccountTableRow *>(row)));
        break;
    case O2GTable::Orders:
        updateKeepingInstrument(m_orders, m_offers, toOrder(static_cast<IO2GOrderTableRow *>(row)));
        break;
    case O2GTable::Trades:
        updateKeepingInstrument(m_trades, m_offers, toTrade(static_cast<IO2GTradeTableRow *>(row)));
        break;
    case O2GTable::ClosedTrades:
        updateKeepingInstrument(m_closedTrades, m_offers,
                                toClosedTrade(static_cast<IO2GClosedTradeTableRow *>(row)));
        break;
    case O2GTable::Messages:
        m_messages->slotUpdate(toMessage(static_cast<IO2GMessageTableRow *>(row)));
        break;
    case O2GTable::Summary:
        m_summaries->slotUpdate(toSummary(static_cast<IO2GSummaryTableRow *>(row)));
        break;
    default:
        break;
    }
}

// With the present kSubscriptions, only offers, orders, trades and summaries send deletions; the
// other stores are emptied by unloadTables().
void ForexConnectTableModel::queuedRemove(QByteArray rowID, int tableType)
{
    switch (tableType) {
    case O2GTable::Offers:
        m_offers->slotDelete(rowID);
        break;
    case O2GTable::Accounts:
        m_accounts->slotDelete(rowID);
        break;
    case O2GTable::Orders:
        m_orders->slotDelete(rowID);
        break;
    case O2GTable::Trades:
        m_trades->slotDelete(rowID);
        break;
    case O2GTable::ClosedTrades:
        m_closedTrades->slotDelete(rowID);
        break;
    case O2GTable::Messages:
        m_messages->slotDelete(rowID);
        break;
    case O2GTable::Summary:
        m_summaries->slotDelete(rowID);
        break;
    default:
        break;
    }
}

} // namespace haverlund::forexconnect

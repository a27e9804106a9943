#pragma once

#include "marketdata/ListenerTarget.h"
#include "session/SdkMetaTypes.h"

#include <QByteArray>
#include <QObject>

namespace haverlund::forexconnect {

class AccountTableModel;
class ClosedTradeTableModel;
class MessageTableModel;
class OfferTableModel;
class OrderTableModel;
class SummaryTableModel;
class TradeTableModel;

// The bridge between the SDK's live tables and the seven record stores. The table listener
// only re-posts row events (SDK threads) to the bridge; conversion and store changes happen
// here, on the GUI thread, in the order the SDK posted them.
class ForexConnectTableModel : public QObject
{
    Q_OBJECT

public:
    class TableListener;

    explicit ForexConnectTableModel(QObject *parent = nullptr);
    ~ForexConnectTableModel() override;

    // Subscribes to the seven tables, fills the stores (offers first, so orders and trades
    // find their instruments) and emits tablesLoaded() one event-loop pass later.
    void loadTables(IO2GTableManager *tableManager);
    // Unsubscribes and empties the stores (offers first).
    void unloadTables(IO2GTableManager *tableManager);

    AccountTableModel *accountTableModel() const { return m_accounts; }
    OrderTableModel *orderTableModel() const { return m_orders; }
    OfferTableModel *offerTableModel() const { return m_offers; }
    TradeTableModel *tradeTableModel() const { return m_trades; }
    ClosedTradeTableModel *closedTradeTableModel() const { return m_closedTrades; }
    MessageTableModel *messageTableModel() const { return m_messages; }
    SummaryTableModel *summaryTableModel() const { return m_summaries; }

signals:
    void tablesLoaded();

private:
    Q_INVOKABLE void queuedInsert(QByteArray rowID, O2G2Ptr<IO2GRow> rowData);
    Q_INVOKABLE void queuedUpdate(QByteArray rowID, O2G2Ptr<IO2GRow> rowData);
    Q_INVOKABLE void queuedRemove(QByteArray rowID, int tableType);

    void insertRow(IO2GRow *row);
    void subscribe(IO2GTableManager *tableManager, bool on);
    void fillInstruments(const QByteArray &offerId, const QByteArray &instrument);

    TableListener *m_listener = nullptr;
    O2G2Ptr<IO2GTableManager> m_tableManager; // the one subscribed to, while loaded
    AccountTableModel *m_accounts = nullptr;
    OrderTableModel *m_orders = nullptr;
    OfferTableModel *m_offers = nullptr;
    TradeTableModel *m_trades = nullptr;
    ClosedTradeTableModel *m_closedTrades = nullptr;
    MessageTableModel *m_messages = nullptr;
    SummaryTableModel *m_summaries = nullptr;
};

class ForexConnectTableModel::TableListener : public ::forexconnect::TThreadSafeAddRefImpl<IO2GTableListener>
{
public:
    explicit TableListener(ForexConnectTableModel *model) : m_target(model) {}

    void onAdded(const char *rowID, IO2GRow *row) override;
    void onChanged(const char *rowID, IO2GRow *row) override;
    void onDeleted(const char *rowID, IO2GRow *row) override;
    void onStatusChanged(O2GTableStatus status) override;

    // Called by the bridge's destructor: later callbacks deliver nothing.
    void detach() { m_target.clear(); }

private:
    ListenerTarget<ForexConnectTableModel> m_target;
};

} // namespace haverlund::forexconnect

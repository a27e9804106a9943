#pragma once

#include "marketdata/ListenerTarget.h"
#include "session/SdkMetaTypes.h"

#include <QByteArray>
#include <QObject>

namespace haverlund::brokerconnect {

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
class BrokerConnectTableModel : public QObject
{
    Q_OBJECT

public:
    class TableListener;

    explicit BrokerConnectTableModel(QObject *parent = nullptr);
    ~BrokerConnectTableModel() override;

    // Subscribes to the seven tables, fills the stores (offers first, so orders and trades
    // find their instruments) and emits tablesLoaded() one event-loop pass later.
    void loadTables(IBCTableManager *tableManager);
    // Unsubscribes and empties the stores (offers first).
    void unloadTables(IBCTableManager *tableManager);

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
    Q_INVOKABLE void queuedInsert(QByteArray rowID, BCPtr<IBCRow> rowData);
    Q_INVOKABLE void queuedUpdate(QByteArray rowID, BCPtr<IBCRow> rowData);
    Q_INVOKABLE void queuedRemove(QByteArray rowID, int tableType);

    void insertRow(IBCRow *row);
    void subscribe(IBCTableManager *tableManager, bool on);
    void fillInstruments(const QByteArray &offerId, const QByteArray &instrument);

    TableListener *m_listener = nullptr;
    BCPtr<IBCTableManager> m_tableManager; // the one subscribed to, while loaded
    AccountTableModel *m_accounts = nullptr;
    OrderTableModel *m_orders = nullptr;
    OfferTableModel *m_offers = nullptr;
    TradeTableModel *m_trades = nullptr;
    ClosedTradeTableModel *m_closedTrades = nullptr;
    MessageTableModel *m_messages = nullptr;
    SummaryTableModel *m_summaries = nullptr;
};

class BrokerConnectTableModel::TableListener : public ::brokerconnect::TThreadSafeAddRefImpl<IBCTableListener>
{
public:
    explicit TableListener(BrokerConnectTableModel *model) : m_target(model) {}

    void onAdded(const char *rowID, IBCRow *row) override;
    void onChanged(const char *rowID, IBCRow *row) override;
    void onDeleted(const char *rowID, IBCRow *row) override;
    void onStatusChanged(BCTableStatus status) override;

    // Called by the bridge's destructor: later callbacks deliver nothing.
    void detach() { m_target.clear(); }

private:
    ListenerTarget<BrokerConnectTableModel> m_target;
};

} // namespace haverlund::brokerconnect

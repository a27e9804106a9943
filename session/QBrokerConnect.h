#pragma once

#include "marketdata/IMarketDataSession.h"
#include "marketdata/SessionState.h"
#include "session/SdkMetaTypes.h"
#include "session/TradeManagerCommands.h"
#include "tables/TableSession.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class HistoricalOffer;
class QSortFilterProxyModel;
class OrderRequestManager;
class TradeManager;

namespace yarlow {
class Log;
}

namespace haverlund::brokerconnect {
class BrokerConnectTableModel;
class SessionClient;
} // namespace haverlund::brokerconnect

// The one object through which the rest of the program uses the broker session: login and
// logout, the session state, the record stores, broker queries, and the results of requests
// as signals with text arguments. The tables reach it as their TableSession, the broker's
// market-data services as their IMarketDataSession.
class QBrokerConnect : public TableSession, public IMarketDataSession
{
    Q_OBJECT

public:
    explicit QBrokerConnect(std::shared_ptr<yarlow::Log> log, QObject *parent = nullptr);
    // On a given SDK session instead of the transport's; for tests and tools.
    QBrokerConnect(std::shared_ptr<yarlow::Log> log, IBCSession *session, QObject *parent = nullptr);
    ~QBrokerConnect() override;

    haverlund::brokerconnect::SessionClient *sessionClient() const { return m_clients.first(); }
    // The program log given at construction.
    std::shared_ptr<yarlow::Log> log() const { return m_log; }
    // The table bridge with the seven record stores.
    haverlund::brokerconnect::BrokerConnectTableModel *tableBridge() const;

    // With a reference added (the caller releases it), or raw.
    IBCSession *session() const;
    IBCSession *rawSession() const;

    hvdata::session::SessionState sessionState() const;
    // True for SDK status 3 and 8 (connected, also while a password change is due).
    bool isConnected() const override;
    bool areTablesLoaded() const override;

    QString username() const;
    // The stored (encrypted) form.
    QString password() const;
    QString connection() const;
    QString host() const;

    HistoricalOffer *historicalOffer() const { return m_historicalOffer; }

    // The table list models, and the offers sorted by instrument.
    AccountTableProxyModel *accountTableModel() const override { return m_accounts; }
    ClosedTradeTableProxyModel *closedTradeTableModel() const override { return m_closedTrades; }
    MessageTableProxyModel *messageTableModel() const override { return m_messages; }
    OfferTableProxyModel *offerTableModel() const override { return m_offers; }
    OrderTableProxyModel *orderTableModel() const override { return m_orders; }
    SummaryTableProxyModel *summaryTableModel() const override { return m_summaries; }
    TradeTableProxyModel *tradeTableModel() const override { return m_trades; }
    QSortFilterProxyModel *sortedOfferTableModel() const { return m_sortedOffers; }

    // TableSession
    TradeCommands *tradeCommands() const override;
    DailyOpenSource *dailyOpenSource() const override;
    void requestDailyOpen(const QString &instrument) override;
    // Position and order commands of the tables and scripts.
    TradeManager *tradeManager() const { return m_tradeManager; }
    // Builds and sends every order request; its results arrive as this object's order signals.
    OrderRequestManager *orderRequestManager() const { return m_orderRequestManager; }
    bool isTimeframeSupported(const QString &interval) const;

    // Broker queries; all answer at once, with an empty or negative result when the session,
    // a table, a reader or a row is missing.
    QString reportUrl(const QString &accountId, const QDateTime &from, const QDateTime &to,
                      const QString &language = QString(), const QString &format = QString(),
                      const QString &reportType = QString()) const;
    static QMap<QString, QString> systemProperties(IBCSession *session, const QStringList &names);
    int timeframeDepth(const QString &timeframe);
    bool usePreviousDailyBar(const QString &instrument) const override;

    // IMarketDataSession: through the session client's response manager.
    bool sendMarketDataRequest(IBCRequest *request, QObject *context, Completed completed, Failed failed) override;
    QDateTime serverTime() const override;

    // Before any session exists.
    static void setApplicationID(const QString &id);
    static void setProxy(const QString &host, int port, const QString &user, const QString &password);

public slots:
    void login();
    void logout();
    // Logs out unless the session is already disconnected or lost.
    void shutdown();
    void setUsername(QString username);
    // `password` in its stored (encrypted) form.
    void setPassword(QString password);
    void setConnection(QString connection);
    void setHost(QString host);
    void onSessionStatusChanged(IBCSessionStatus::BCSessionStatus status);
    void onTableManagerStatusChanged(BCTableManagerStatus status);

signals:
    // Also, from TableSession: tablesLoaded(), updateSessionStatusChanged(SessionState),
    // historicalOfferChanged(HistoricalOffer *).
    void loginFailed(QString error);
    void requestFailed(QString requestId, QString error);
    void progressMessage(QString message);
    void orderCompleted(QString requestId, QString orderId);
    void orderFailed(QString requestId, QString error);
    void connected();
    void disconnected();
    void orderRequestError(QString error);
    void marketDataSnapshotError(QString error);

private:
    void init(haverlund::brokerconnect::SessionClient *client);

    std::shared_ptr<yarlow::Log> m_log;
    QList<haverlund::brokerconnect::SessionClient *> m_clients;
    HistoricalOffer *m_historicalOffer = nullptr;
    AccountTableProxyModel *m_accounts = nullptr;
    ClosedTradeTableProxyModel *m_closedTrades = nullptr;
    MessageTableProxyModel *m_messages = nullptr;
    OfferTableProxyModel *m_offers = nullptr;
    OrderTableProxyModel *m_orders = nullptr;
    SummaryTableProxyModel *m_summaries = nullptr;
    TradeTableProxyModel *m_trades = nullptr;
    QSortFilterProxyModel *m_sortedOffers = nullptr;
    mutable TradeManagerCommands m_tradeCommands;
    TradeManager *m_tradeManager = nullptr;
    OrderRequestManager *m_orderRequestManager = nullptr;
    QHash<QString, int> m_timeframeDepths;
    Qt::TimeSpec m_timeSpec = Qt::LocalTime;
};

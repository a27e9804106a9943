#pragma once

#include "session/SdkMetaTypes.h"

#include <QObject>
#include <QString>

#include <memory>

class PriceHistoryManager;
class PriceUpdateObservable;
class QThread;

namespace yarlow {
class Log;
}

namespace haverlund::brokerconnect {

class AbstractReply;
class BrokerConnectTableModel;
class ResponseManager;
class SessionConnectionWatchdog;
class SessionHeartbeatMonitor;
class SessionHeartbeatSender;
class SessionProfile;
class SessionStatusListener;
class TablesManagerStatusListener;

// Owns the one SDK session and everything that lives and dies with it: the worker thread,
// request tracking, status listeners, heartbeat and watchdog, the table bridge and the login
// profile. Lives on the GUI thread; SDK callbacks reach it only through queued calls.
class SessionClient : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString databaseName READ databaseName WRITE setDatabaseName NOTIFY databaseNameChanged)

public:
    // The failure given to every request still unanswered when the session ends.
    static const char *const kSessionEndedError;

    // The session comes from the SDK transport.
    explicit SessionClient(std::shared_ptr<yarlow::Log> log, QObject *parent = nullptr);
    // On a given session (a reference is added); for tests and tools.
    SessionClient(std::shared_ptr<yarlow::Log> log, IBCSession *session, QObject *parent = nullptr);
    ~SessionClient() override;

    // The tracking reply (see ResponseManager::sendRequest); null without a session.
    AbstractReply *sendRequest(BCPtr<IBCRequest> request);

    // With a reference added (the caller releases it), or raw.
    IBCSession *session() const;
    IBCSession *rawSession() const { return m_session; }
    SessionProfile *profile() const { return m_profile; }
    BrokerConnectTableModel *tableModel() const { return m_tableModel; }
    ResponseManager *responseManager() const { return m_responseManager; }
    SessionHeartbeatSender *heartbeatSender() const { return m_heartbeatSender; }
    SessionHeartbeatMonitor *heartbeatMonitor() const { return m_heartbeatMonitor; }
    SessionConnectionWatchdog *watchdog() const { return m_watchdog; }
    // The thread the price-update observable of the market data lives on.
    QThread *workerThread() const { return m_worker; }
    PriceHistoryManager *priceHistoryManager() const { return m_priceHistoryManager; }
    // Lives on the worker thread; call it only through queued calls.
    PriceUpdateObservable *priceUpdateObservable() const { return m_priceUpdateObservable; }

    // The SDK's current status (Disconnected without a session) and server time (OLE, UTC).
    IBCSessionStatus::BCSessionStatus sdkStatus() const;
    // True when the last login failure was the broker's refusal of the login; false for a
    // failure on this side (no broker, an unreadable saved password, an unknown sub-session).
    bool lastLoginRefused() const { return m_loginRefused; }
    double serverTimeOle() const;
    // The table manager held while the tables are loaded.
    IBCTableManager *tableManager() const { return m_tableManager; }

    QString databaseName() const { return m_databaseName; }

    // Stored password form (see StoredPassword.h).
    static QByteArray encryptPassword(const QByteArray &password);
    // Empty with `error` "saved password unreadable" for a stored value that does not decrypt.
    static QByteArray decryptPassword(const QByteArray &stored, QString *error = nullptr);

public slots:
    // The user's login: re-enables automatic re-logins.
    void login();
    // The user's (or shut-down's) logout: cancels pending re-logins and stops the watchdog.
    void logout();
    // Logs out and in again (at once when not connected).
    void reconnect();
    void setDatabaseName(QString arg);

    // Re-logins of the heartbeat monitor, the watchdog and reconnect(); nothing after the
    // user logged out.
    void automaticLogin();
    // The heartbeat monitor's logout, which keeps re-logins armed.
    void automaticLogout();

signals:
    void loginFailed(QString error);
    void sessionStatusChanged(IBCSessionStatus::BCSessionStatus status, IBCSessionStatus::BCSessionStatus oldStatus);
    void tableManagerStatusChanged(BCTableManagerStatus status);
    void tablesLoaded();
    void databaseNameChanged(QString arg);

private slots:
    void onSessionStatusChanged(IBCSessionStatus::BCSessionStatus status,
                                IBCSessionStatus::BCSessionStatus oldStatus);
    void onLoginFailed(QString error);
    // The broker refused the login (as opposed to a failure on this side).
    void onLoginRefused(QString error);
    void onSubSessionFailed(QString error);
    void onTableManagerStatusChanged(BCTableManagerStatus status, BCPtr<IBCTableManager> tableManager);
    void onTableModelsTablesLoaded();

private:
    // They post the SDK's statuses to the private slots.
    friend class SessionStatusListener;
    friend class TablesManagerStatusListener;

    void sdkLogin();
    void init();
    static bool isConnectedStatus(IBCSessionStatus::BCSessionStatus status);
    void failLogin(const QString &error, bool refused);

    std::shared_ptr<yarlow::Log> m_log;
    QThread *m_worker = nullptr;
    BCPtr<IBCSession> m_session;
    BCPtr<IBCTableManager> m_tableManager;
    SessionProfile *m_profile = nullptr;
    ResponseManager *m_responseManager = nullptr;
    PriceHistoryManager *m_priceHistoryManager = nullptr;
    PriceUpdateObservable *m_priceUpdateObservable = nullptr;
    TablesManagerStatusListener *m_tablesListener = nullptr;
    BrokerConnectTableModel *m_tableModel = nullptr;
    SessionStatusListener *m_statusListener = nullptr;
    SessionHeartbeatSender *m_heartbeatSender = nullptr;
    SessionHeartbeatMonitor *m_heartbeatMonitor = nullptr;
    SessionConnectionWatchdog *m_watchdog = nullptr;
    QString m_databaseName;
    bool m_reconnect = false;
    // Set by the user's logout (and before the first login): no automatic login then.
    bool m_userLoggedOut = true;
    // Set while a login waits for its password to be decrypted (events are processed then).
    bool m_loginRunning = false;
    bool m_loginRefused = false;
};

} // namespace haverlund::brokerconnect

#include "session/SessionClient.h"

#include "log/Log.h"
#include "marketdata/PriceHistoryManager.h"
#include "marketdata/PriceUpdateObservable.h"
#include "session/BrokerConnectTableModel.h"
#include "session/ResponseManager.h"
#include "session/SessionConnectionWatchdog.h"
#include "session/SessionHeartbeatMonitor.h"
#include "session/SessionHeartbeatSender.h"
#include "session/SessionProfile.h"
#include "session/SessionStatusListener.h"
#include "session/StoredPassword.h"
#include "session/TablesManagerStatusListener.h"

#include <QScopedValueRollback>
#include <QThread>
#include <QTimer>

namespace haverlund::brokerconnect {

const char *const SessionClient::kSessionEndedError =
    "session ended; order state unknown \xe2\x80\x94 check the Orders and Trades tables";

SessionClient::SessionClient(std::shared_ptr<yarlow::Log> log, QObject *parent)
    : QObject(parent)
    , m_log(std::move(log))
    , m_worker(new QThread)
{
    m_profile = new SessionProfile(this);
    m_session = CBCTransport::createSession();
    if (!m_session)
        qWarning("SessionClient: no broker session: %s", CBCTransport::lastError().c_str());
    init();
}

SessionClient::SessionClient(std::shared_ptr<yarlow::Log> log, IBCSession *session, QObject *parent)
    : QObject(parent)
    , m_log(std::move(log))
    , m_worker(new QThread)
{
    m_profile = new SessionProfile(this);
    m_session = BCPtr<IBCSession>::retain(session);
    init();
}

void SessionClient::init()
{
    m_worker->setObjectName(QStringLiteral("SessionClient worker"));

    m_responseManager = new ResponseManager(m_session, this);
    m_priceHistoryManager = new PriceHistoryManager(this);
    m_priceHistoryManager->setSession(m_session, QString());
    // The live-price source runs on the worker thread and goes with it.
    m_priceUpdateObservable = new PriceUpdateObservable;
    m_priceUpdateObservable->setSession(m_session);
    m_priceUpdateObservable->moveToThread(m_worker);

    m_tablesListener = new TablesManagerStatusListener(this);
    m_tableModel = new BrokerConnectTableModel(this);
    m_statusListener = new SessionStatusListener(m_session, this);
    if (m_session)
        m_session->subscribeSessionStatus(m_statusListener);

    // Connected before the facade, so they see every status first.
    m_heartbeatSender = new SessionHeartbeatSender(this);
    m_heartbeatMonitor = new SessionHeartbeatMonitor(this);
    m_watchdog = new SessionConnectionWatchdog(this);

    connect(m_heartbeatSender, &SessionHeartbeatSender::heartbeat, m_heartbeatMonitor,
            &SessionHeartbeatMonitor::onHeartbeat);
    connect(m_tableModel, &BrokerConnectTableModel::tablesLoaded, this, &SessionClient::onTableModelsTablesLoaded);
    m_worker->start(QThread::InheritPriority);
}

SessionClient::~SessionClient()
{
    // The live-price source goes first, with its thread, before the session winds down; the
    // session's threads stop posting to it before its thread ends.
    m_priceUpdateObservable->detachListeners();
    m_worker->quit();
    m_worker->wait();
    delete m_priceUpdateObservable;
    m_priceUpdateObservable = nullptr;

    // No callback may reach this object from here on.
    m_statusListener->detach();
    m_tablesListener->detach();
    if (m_session) {
        m_session->logout();
        m_session->unsubscribeSessionStatus(m_statusListener);
    }
    m_statusListener->release();
    m_tablesListener->release();
    m_tableManager.reset();
    m_worker->quit();
    m_worker->wait();
    delete m_worker;
    // The bridge (a child) unsubscribes from the tables it holds when it goes.
}

AbstractReply *SessionClient::sendRequest(BCPtr<IBCRequest> request)
{
    return m_responseManager->sendRequest(request);
}

IBCSession *SessionClient::session() const
{
    if (m_session)
        m_session->addRef();
    return m_session;
}

IBCSessionStatus::BCSessionStatus SessionClient::sdkStatus() const
{
    return m_session ? m_session->getSessionStatus() : IBCSessionStatus::Disconnected;
}

double SessionClient::serverTimeOle() const
{
    return m_session ? m_session->getServerTime() : 0.0;
}

bool SessionClient::isConnectedStatus(IBCSessionStatus::BCSessionStatus status)
{
    return status == IBCSessionStatus::Connected || status == IBCSessionStatus::ConnectedWithNeedToChangePassword;
}

QByteArray SessionClient::encryptPassword(const QByteArray &password)
{
    return encryptStoredPassword(password);
}

QByteArray SessionClient::decryptPassword(const QByteArray &stored, QString *error)
{
    return decryptStoredPassword(stored, error);
}

void SessionClient::login()
{
    m_userLoggedOut = false;
    sdkLogin();
}

void SessionClient::automaticLogin()
{
    if (m_userLoggedOut)
        return;
    sdkLogin();
}

void SessionClient::sdkLogin()
{
    if (!m_session) {
        onLoginFailed(QString::fromStdString(CBCTransport::lastError()));
        return;
    }
    // The password is decrypted while events are processed: a queued automatic login that
    // runs meanwhile must not start a second SDK login.
    if (m_loginRunning)
        return;
    const QScopedValueRollback<bool> running(m_loginRunning, true);
    m_session->useTableManager(TableManagerModeYes, m_tablesListener);
    const QByteArray user = m_profile->username().toLatin1();
    const QByteArray host = m_profile->host().toLatin1();
    const QByteArray connection = m_profile->connection().toLatin1();
    QString error;
    QByteArray password = decryptPassword(m_profile->password().toUtf8(), &error);
    if (!error.isEmpty()) {
        // Never log in with what a damaged or foreign value decrypts to.
        onLoginFailed(error);
        return;
    }
    m_statusListener->setSubSession(m_profile->subSessionId(), m_profile->pin());
    m_session->login(user.constData(), password.constData(), host.constData(), connection.constData());
    password.fill('\0');
}

void SessionClient::logout()
{
    m_userLoggedOut = true;
    m_reconnect = false;
    m_heartbeatMonitor->cancel();
    m_watchdog->stop();
    if (m_session)
        m_session->logout();
}

void SessionClient::automaticLogout()
{
    if (m_session)
        m_session->logout();
}

void SessionClient::reconnect()
{
    m_userLoggedOut = false;
    // A session waiting for a password change is connected: log out first, as for 3.
    if (!isConnectedStatus(sdkStatus())) {
        sdkLogin();
        return;
    }
    m_reconnect = true;
    automaticLogout();
}

void SessionClient::setDatabaseName(QString arg)
{
    if (m_databaseName == arg)
        return;
    m_databaseName = arg;
    emit databaseNameChanged(arg);
}

void SessionClient::onSessionStatusChanged(IBCSessionStatus::BCSessionStatus status,
                                           IBCSessionStatus::BCSessionStatus oldStatus)
{
    if (status == IBCSessionStatus::Disconnected || status == IBCSessionStatus::SessionLost) {
        // Whatever was sent may or may not have reached the broker: say so instead of
        // leaving the callers waiting for answers that will never come.
        m_responseManager->failPending(QByteArray(kSessionEndedError));
    }
    if (status == IBCSessionStatus::Disconnected) {
        if (m_reconnect) {
            m_reconnect = false;
            QMetaObject::invokeMethod(this, [this] { automaticLogin(); }, Qt::QueuedConnection);
        }
        if (m_tableManager) {
            m_tableModel->unloadTables(m_tableManager);
            m_tableManager.reset();
        }
    } else if (isConnectedStatus(status)) {
        if (m_session) {
            BCPtr<IBCSessionDescriptorCollection> descriptors = m_session->getTradingSessionDescriptors();
            if (descriptors && descriptors->size() > 0) {
                BCPtr<IBCSessionDescriptor> first = descriptors->get(0);
                if (first)
                    setDatabaseName(QString::fromLatin1(first->getName()));
            }
        }
    } else if (status == IBCSessionStatus::SessionLost) {
        if (m_reconnect) {
            m_reconnect = false;
            QMetaObject::invokeMethod(this, [this] { automaticLogin(); }, Qt::QueuedConnection);
        }
    }
    emit sessionStatusChanged(status, oldStatus);
}

void SessionClient::onLoginFailed(QString error)
{
    failLogin(error, false);
}

void SessionClient::onLoginRefused(QString error)
{
    failLogin(error, true);
}

void SessionClient::failLogin(const QString &error, bool refused)
{
    m_loginRefused = refused;
    emit loginFailed(error);
    if (m_log)
        m_log->error(error);
}

void SessionClient::onSubSessionFailed(QString error)
{
    onLoginFailed(error);
    // The SDK would wait for a sub-session forever; a wrong identifier will not fix itself,
    // so no automatic re-login either.
    logout();
}

void SessionClient::onTableManagerStatusChanged(BCTableManagerStatus status, BCPtr<IBCTableManager> tableManager)
{
    if (status == TablesLoaded && tableManager) {
        if (m_tableManager && m_tableManager.get() != tableManager.get())
            m_tableModel->unloadTables(m_tableManager);
        m_tableManager = tableManager;
        m_tableModel->loadTables(m_tableManager);
    }
    emit tableManagerStatusChanged(status);
}

void SessionClient::onTableModelsTablesLoaded()
{
    if (!m_tableManager)
        return;
    if (isConnectedStatus(sdkStatus())) {
        emit tablesLoaded();
    } else if (m_tableManager->getStatus() == TablesLoaded) {
        // Loaded before the session reports connected: announce once it does.
        QTimer::singleShot(300, this, &SessionClient::onTableModelsTablesLoaded);
    } else {
        emit tablesLoaded();
    }
}

} // namespace haverlund::brokerconnect

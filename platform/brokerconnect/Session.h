#pragma once

// The SDK session over one simulated broker. All work that answers the program (status
// changes, request answers, table changes) runs on the session's dispatcher thread, in the
// order it was caused; calls from the program only post work there and return.

#include "platform/brokerconnect/Dispatcher.h"
#include "platform/brokerconnect/IBCSession.h"
#include "platform/simbroker/SimRows.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <atomic>
#include <memory>
#include <mutex>

namespace simbroker {
class SimBroker;
struct SimSubSession;
}

namespace brokerconnect {

class BrokerHook;
class Request;
class TableManager;
class TableData;

class Session : public IBCSession
{
public:
    explicit Session(std::shared_ptr<simbroker::SimBroker> broker);

    long addRef() override;
    long release() override;
    // Adds a reference unless the session is already being destroyed.
    bool tryAddRef();

    bool login(const char *user, const char *password, const char *url, const char *connection) override;
    void logout() override;
    IBCSessionStatus::BCSessionStatus getSessionStatus() override;
    DATE getServerTime() override;
    void subscribeSessionStatus(IBCSessionStatus *listener) override;
    void unsubscribeSessionStatus(IBCSessionStatus *listener) override;
    void subscribeResponse(IBCResponseListener *listener) override;
    void unsubscribeResponse(IBCResponseListener *listener) override;
    IBCSessionDescriptorCollection *getTradingSessionDescriptors() override;
    void setTradingSession(const char *sessionId, const char *pin) override;
    void useTableManager(BCTableManagerMode mode, IBCTableManagerListener *listener) override;
    IBCTableManager *getTableManager() override;
    IBCLoginRules *getLoginRules() override;
    IBCRequestFactory *getRequestFactory() override;
    IBCResponseReaderFactory *getResponseReaderFactory() override;
    IBCTimeConverter *getTimeConverter() override;
    void sendRequest(IBCRequest *request) override;
    int getReportURL(char *buffer, int bufferSize, IBCAccountRow *account, DATE from, DATE to, const char *format,
                     const char *reportType, const char *langID, long reserved) override;

    std::shared_ptr<simbroker::SimBroker> broker() const { return m_broker; }
    // The thread every callback of this session comes from.
    std::thread::id callbackThreadId() const { return m_dispatcher->threadId(); }
    bool isConnected();

    // From the broker hook (engine thread or a fault injector): take over one reference
    // obtained with tryAddRef and queue the work.
    void postEngineEvents(const QVector<simbroker::TableEvent> &events);
    void postSessionLost(bool reconnects);
    void postSessionRestored();

private:
    ~Session() override;

    // Runs the task on the dispatcher, holding a reference to the session until it is done.
    void post(std::function<void()> task);
    void postAdopted(std::function<void()> task); // the caller already added the reference

    // Dispatcher thread only.
    void doLogin();
    void doSelectSubSession(const QByteArray &id, const QByteArray &pin);
    void finishLogin();
    void loadTables();
    void doLogout();
    void doSessionLost(bool reconnects);
    void doSessionRestored();
    void doSend(Request *request);
    void doSendOrder(Request *request);
    void doSendSnapshot(Request *request);
    void doSendRefresh(Request *request);
    void deliverEvents(const QVector<simbroker::TableEvent> &events);
    void setStatus(IBCSessionStatus::BCSessionStatus status);
    void notifyLoginFailed(const QString &text);
    void notifyTableManager(BCTableManagerStatus status);
    void notifyCompleted(const QByteArray &requestId, IBCResponse *response);
    void notifyFailed(const QByteArray &requestId, const QString &error);
    void hookBroker(bool on);
    void dropTableManager();

    QVector<BCPtr<IBCSessionStatus>> statusListeners();
    QVector<BCPtr<IBCResponseListener>> responseListeners();

    std::atomic<long> m_refCount{1};
    const std::shared_ptr<simbroker::SimBroker> m_broker;
    std::unique_ptr<Dispatcher> m_dispatcher;
    std::shared_ptr<BrokerHook> m_hook;
    bool m_startedBroker = false;
    bool m_hooked = false; // dispatcher thread (and the destructor)

    std::mutex m_mutex; // guards everything below
    IBCSessionStatus::BCSessionStatus m_status = IBCSessionStatus::Disconnected;
    QVector<BCPtr<IBCSessionStatus>> m_statusListeners;
    QVector<BCPtr<IBCResponseListener>> m_responseListeners;
    BCTableManagerMode m_tableManagerMode = TableManagerModeNo;
    BCPtr<IBCTableManagerListener> m_tableManagerListener;
    BCPtr<TableManager> m_tableManager;
    QByteArray m_user, m_password, m_connection;
    QByteArray m_subSessionId, m_subSessionPin;
    QVector<QPair<QByteArray, QByteArray>> m_descriptors; // id, name
    bool m_needChangePassword = false;
};

} // namespace brokerconnect

/*
 * Implements the SDK's session, request, response and descriptor interfaces in memory. Session
 * records what the program asks for (logins, chosen sub-sessions, request ids) and answers nothing
 * by itself: the test reads the records and then calls setStatus(), complete() or fail(), which
 * call the subscribed listeners directly. Lifetime follows reference counting: Session takes a
 * reference on a listener when it is subscribed and gives it back on removal, replacement or
 * destruction, and objects returned to the program carry a reference that the receiver has to
 * release.
 */
#pragma once

// Small stand-ins for SDK objects, for tests that must control statuses, server time and
// answers exactly (the simulated broker covers the end-to-end paths).

#include "platform/brokerconnect/BrokerConnect.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QVector>

namespace fakesdk {

template <class Interface>
using RefCounted = brokerconnect::TThreadSafeAddRefImpl<Interface>;

// Children are kept as ids, and getChildRequest() builds a new object at each call, so two calls
// with the same index give different objects with equal ids. An index out of range gives null. The
// id pointer is valid as long as the request lives.
class Request : public RefCounted<IBCRequest>
{
public:
    explicit Request(const QByteArray &id, const QList<QByteArray> &children = {}) : m_id(id), m_children(children) {}
    const char *getRequestID() override { return m_id.constData(); }
    int getChildrenCount() override { return m_children.size(); }
    IBCRequest *getChildRequest(int index) override
    {
        return index >= 0 && index < m_children.size() ? new Request(m_children.at(index)) : nullptr;
    }

private:
    QByteArray m_id;
    QList<QByteArray> m_children;
};

class Response : public RefCounted<IBCResponse>
{
public:
    explicit Response(BCResponseType type = CreateOrderResponse, const QByteArray &id = {}) : m_type(type), m_id(id) {}
    BCResponseType getType() override { return m_type; }
    const char *getRequestID() override { return m_id.constData(); }

private:
    BCResponseType m_type;
    QByteArray m_id;
};

class Descriptor : public RefCounted<IBCSessionDescriptor>
{
public:
    Descriptor(const QByteArray &id, const QByteArray &name) : m_id(id), m_name(name) {}
    const char *getID() override { return m_id.constData(); }
    const char *getName() override { return m_name.constData(); }
    const char *getDescription() override { return ""; }
    // Asks for a PIN in all cases, so the program has to pass one on to setTradingSession(), where
    // it ends up in Session::selected.
    bool requiresPin() override { return true; }

private:
    QByteArray m_id, m_name;
};

class Descriptors : public RefCounted<IBCSessionDescriptorCollection>
{
public:
    explicit Descriptors(const QList<QPair<QByteArray, QByteArray>> &items) : m_items(items) {}
    int size() override { return m_items.size(); }
    // Creates a new descriptor at each call, which belongs to the caller; an index out of range
    // gives null.
    IBCSessionDescriptor *get(int index) override
    {
        return index >= 0 && index < m_items.size() ? new Descriptor(m_items.at(index).first, m_items.at(index).second)
                                                     : nullptr;
    }

private:
    QList<QPair<QByteArray, QByteArray>> m_items;
};

// A session whose status and server time the test sets. Listener calls are made on the
// test's thread; the program's listeners post them queued, as they do from SDK threads.
class Session : public RefCounted<IBCSession>
{
public:
    // The byte arrays copy the C strings, so a test can compare them after the caller's buffers
    // are gone.
    struct Login {
        QByteArray user, password, url, connection;
    };

    QList<Login> logins;
    int logouts = 0;
    QList<QPair<QByteArray, QByteArray>> subSessions; // (id, name) offered at status 2
    QList<QPair<QByteArray, QByteArray>> selected;    // (id, pin) chosen
    QList<QByteArray> sent;
    IBCSessionStatus *statusListener = nullptr;
    // Like the SDK, any number of response listeners (the session's and the market data's).
    QList<IBCResponseListener *> responseListeners;
    IBCTableManagerListener *tablesListener = nullptr;
    // The destructor releases this object, so a test that sets it hands over one reference.
    // getTableManager() adds another one for its caller.
    IBCTableManager *tableManagerObject = nullptr;
    IBCSessionStatus::BCSessionStatus status = IBCSessionStatus::Disconnected;
    DATE serverTime = 0;

    ~Session() override
    {
        if (statusListener)
            statusListener->release();
        for (IBCResponseListener *listener : qAsConst(responseListeners))
            listener->release();
        if (tablesListener)
            tablesListener->release();
        if (tableManagerObject)
            tableManagerObject->release();
    }

    // The status is stored before the listener is called, so a listener that asks
    // getSessionStatus() from within the call already gets the new one.
    void setStatus(IBCSessionStatus::BCSessionStatus s)
    {
        status = s;
        if (statusListener)
            statusListener->onSessionStatusChanged(s);
    }

    // Accepting the login changes no status; the test moves the session on with setStatus().
    bool login(const char *user, const char *password, const char *url, const char *connection) override
    {
        logins.append({user, password, url, connection});
        return true;
    }
    void logout() override { ++logouts; }
    IBCSessionStatus::BCSessionStatus getSessionStatus() override { return status; }
    DATE getServerTime() override { return serverTime; }
    void subscribeSessionStatus(IBCSessionStatus *listener) override
    {
        // The new reference is taken before the old one is released. If the same listener
        // subscribes again and this is its last reference, the opposite order would destroy it.
        listener->addRef();
        if (statusListener)
            statusListener->release();
        statusListener = listener;
    }
    void unsubscribeSessionStatus(IBCSessionStatus *listener) override
    {
        // A listener that has been replaced in the meantime was already released, so it is ignored
        // here and not released twice.
        if (statusListener == listener) {
            statusListener = nullptr;
            listener->release();
        }
    }
    void subscribeResponse(IBCResponseListener *listener) override
    {
        // Subscribing twice keeps one entry and one reference, so a single unsubscribe is enough
        // and an answer reaches the listener once.
        if (responseListeners.contains(listener))
            return;
        listener->addRef();
        responseListeners.append(listener);
    }
    void unsubscribeResponse(IBCResponseListener *listener) override
    {
        if (responseListeners.removeOne(listener))
            listener->release();
    }
    IBCSessionDescriptorCollection *getTradingSessionDescriptors() override
    {
        // Without sub-sessions the result is null and not an empty collection.
        return subSessions.isEmpty() ? nullptr : new Descriptors(subSessions);
    }
    void setTradingSession(const char *sessionId, const char *pin) override
    {
        selected.append(qMakePair(QByteArray(sessionId), QByteArray(pin)));
    }
    void useTableManager(BCTableManagerMode, IBCTableManagerListener *listener) override
    {
        if (listener == tablesListener)
            return;
        listener->addRef();
        if (tablesListener)
            tablesListener->release();
        tablesListener = listener;
    }
    IBCTableManager *getTableManager() override
    {
        if (tableManagerObject)
            tableManagerObject->addRef();
        return tableManagerObject;
    }
    IBCLoginRules *getLoginRules() override { return nullptr; }
    IBCRequestFactory *getRequestFactory() override { return nullptr; }
    IBCResponseReaderFactory *getResponseReaderFactory() override { return nullptr; }
    IBCTimeConverter *getTimeConverter() override { return nullptr; }
    // A request with children is recorded by its children's ids and not by its own: a parent of
    // "a" and "b" adds "a" and "b" to sent, in that order.
    void sendRequest(IBCRequest *request) override
    {
        if (request->getChildrenCount() == 0) {
            sent << request->getRequestID();
            return;
        }
        for (int i = 0; i < request->getChildrenCount(); ++i) {
            // The smart pointer releases the child object that getChildRequest() has just created.
            BCPtr<IBCRequest> child = request->getChildRequest(i);
            sent << child->getRequestID();
        }
    }
    int getReportURL(char *, int, IBCAccountRow *, DATE, DATE, const char *, const char *, const char *, long) override
    {
        return 0;
    }

    // The id is not checked against sent, so a test can also answer a request that was never made.
    // The listeners share one response, which the smart pointer keeps alive until the last of them
    // has been called.
    void complete(const QByteArray &id, BCResponseType type = CreateOrderResponse)
    {
        BCPtr<IBCResponse> response(new Response(type, id));
        for (IBCResponseListener *listener : responseListeners)
            listener->onRequestCompleted(id.constData(), response);
    }
    void fail(const QByteArray &id, const QByteArray &error)
    {
        for (IBCResponseListener *listener : responseListeners)
            listener->onRequestFailed(id.constData(), error.constData());
    }
};

} // namespace fakesdk

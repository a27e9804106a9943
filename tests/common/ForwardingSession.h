/*
 * Puts one IBCSession in front of another so that a test can stand between the program and its
 * session. Each override passes its arguments and result straight through m_inner, apart from
 * subscribeResponse(), which first records the listener, and getLoginRules(), which a flag can
 * turn to null. The inner session gets the caller's own listener pointers, so what it reports to
 * them does not pass through this class.
 */
#pragma once

// An SDK session that hands every call on to another one, for tests that must see or change
// a little of what the program gets: it keeps the response listeners it is given (as the
// SDK's thread holds a snapshot of its list), and can hide the login rules.

#include "platform/brokerconnect/IBCSession.h"
#include "platform/brokerconnect/BCPtr.h"

#include <QVector>

#include <atomic>

class ForwardingSession : public brokerconnect::TThreadSafeAddRefImpl<IBCSession>
{
public:
    explicit ForwardingSession(IBCSession *inner) : m_inner(BCPtr<IBCSession>::retain(inner)) {}

    // One entry per subscribeResponse() call, in call order: a listener subscribed twice is here
    // twice, and unsubscribeResponse() takes none out. No lock guards it, so read it when no
    // subscription can be running.
    QVector<BCPtr<IBCResponseListener>> responseListeners;
    // Atomic, so a test may flip it while another thread asks for the rules. It is read at each
    // getLoginRules() call; a pointer handed out earlier is not affected.
    std::atomic<bool> hideLoginRules{false};

    IBCSession *inner() const { return m_inner.get(); }

    bool login(const char *u, const char *p, const char *h, const char *c) override
    {
        return m_inner->login(u, p, h, c);
    }
    void logout() override { m_inner->logout(); }
    IBCSessionStatus::BCSessionStatus getSessionStatus() override { return m_inner->getSessionStatus(); }
    DATE getServerTime() override { return m_inner->getServerTime(); }
    void subscribeSessionStatus(IBCSessionStatus *l) override { m_inner->subscribeSessionStatus(l); }
    void unsubscribeSessionStatus(IBCSessionStatus *l) override { m_inner->unsubscribeSessionStatus(l); }
    void subscribeResponse(IBCResponseListener *l) override
    {
        // Recorded first, so a callback made from within the inner call already finds the listener
        // here.
        responseListeners.append(BCPtr<IBCResponseListener>::retain(l));
        m_inner->subscribeResponse(l);
    }
    void unsubscribeResponse(IBCResponseListener *l) override { m_inner->unsubscribeResponse(l); }
    IBCSessionDescriptorCollection *getTradingSessionDescriptors() override
    {
        return m_inner->getTradingSessionDescriptors();
    }
    void setTradingSession(const char *id, const char *pin) override { m_inner->setTradingSession(id, pin); }
    void useTableManager(BCTableManagerMode mode, IBCTableManagerListener *l) override
    {
        m_inner->useTableManager(mode, l);
    }
    IBCTableManager *getTableManager() override { return m_inner->getTableManager(); }
    IBCLoginRules *getLoginRules() override { return hideLoginRules ? nullptr : m_inner->getLoginRules(); }
    IBCRequestFactory *getRequestFactory() override { return m_inner->getRequestFactory(); }
    IBCResponseReaderFactory *getResponseReaderFactory() override { return m_inner->getResponseReaderFactory(); }
    IBCTimeConverter *getTimeConverter() override { return m_inner->getTimeConverter(); }
    void sendRequest(IBCRequest *request) override { m_inner->sendRequest(request); }
    int getReportURL(char *buffer, int size, IBCAccountRow *account, DATE from, DATE to, const char *format,
                     const char *type, const char *lang, long reserved) override
    {
        return m_inner->getReportURL(buffer, size, account, from, to, format, type, lang, reserved);
    }

private:
    BCPtr<IBCSession> m_inner;
};

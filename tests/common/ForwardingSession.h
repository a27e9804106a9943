#pragma once

// An SDK session that hands every call on to another one, for tests that must see or change
// a little of what the program gets: it keeps the response listeners it is given (as the
// SDK's thread holds a snapshot of its list), and can hide the login rules.

#include "platform/forexconnect/IO2GSession.h"
#include "platform/forexconnect/O2G2Ptr.h"

#include <QVector>

#include <atomic>

class ForwardingSession : public forexconnect::TThreadSafeAddRefImpl<IO2GSession>
{
public:
    explicit ForwardingSession(IO2GSession *inner) : m_inner(O2G2Ptr<IO2GSession>::retain(inner)) {}

    QVector<O2G2Ptr<IO2GResponseListener>> responseListeners;
    std::atomic<bool> hideLoginRules{false};

    IO2GSession *inner() const { return m_inner.get(); }

    bool login(const char *u, const char *p, const char *h, const char *c) override
    {
        return m_inner->login(u, p, h, c);
    }
    void logout() override { m_inner->logout(); }
    IO2GSessionStatus::O2GSessionStatus getSessionStatus() override { return m_inner->getSessionStatus(); }
    DATE getServerTime() override { return m_inner->getServerTime(); }
    void subscribeSessionStatus(IO2GSessionStatus *l) override { m_inner->subscribeSessionStatus(l); }
    void unsubscribeSessionStatus(IO2GSessionStatus *l) override { m_inner->unsubscribeSessionStatus(l); }
    void subscribeResponse(IO2GResponseListener *l) override
    {
        responseListeners.append(O2G2Ptr<IO2GResponseListener>::retain(l));
        m_inner->subscribeResponse(l);
    }
    void unsubscribeResponse(IO2GResponseListener *l) override { m_inner->unsubscribeResponse(l); }
    IO2GSessionDescriptorCollection *getTradingSessionDescriptors() override
    {
        return m_inner->getTradingSessionDescriptors();
    }
    void setTradingSession(const char *id, const char *pin) override { m_inner->setTradingSession(id, pin); }
    void useTableManager(O2GTableManagerMode mode, IO2GTableManagerListener *l) override
    {
        m_inner->useTableManager(mode, l);
    }
    IO2GTableManager *getTableManager() override { return m_inner->getTableManager(); }
    IO2GLoginRules *getLoginRules() override { return hideLoginRules ? nullptr : m_inner->getLoginRules(); }
    IO2GRequestFactory *getRequestFactory() override { return m_inner->getRequestFactory(); }
    IO2GResponseReaderFactory *getResponseReaderFactory() override { return m_inner->getResponseReaderFactory(); }
    IO2GTimeConverter *getTimeConverter() override { return m_inner->getTimeConverter(); }
    void sendRequest(IO2GRequest *request) override { m_inner->sendRequest(request); }
    int getReportURL(char *buffer, int size, IO2GAccountRow *account, DATE from, DATE to, const char *format,
                     const char *type, const char *lang, long reserved) override
    {
        return m_inner->getReportURL(buffer, size, account, from, to, format, type, lang, reserved);
    }

private:
    O2G2Ptr<IO2GSession> m_inner;
};

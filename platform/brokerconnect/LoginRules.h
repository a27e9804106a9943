/*
 * Declares two reference-counted objects through which client code reads login rules and trading
 * settings. The settings provider shares ownership of the simulated broker, while the login rules
 * work through the session they belong to and can also build a table response straight from a
 * broker, without an instance.
 */
#pragma once

// Login rules and trading settings of a session, answered from the simulated broker.

#include "platform/brokerconnect/IBCLoginRules.h"

#include <QByteArray>

#include <memory>

namespace simbroker {
// A declaration is enough for the shared_ptr member below, because a shared_ptr captures its
// deleter where the object was created.
class SimBroker;
}

namespace brokerconnect {

class Session;

class TradingSettingsProvider : public TThreadSafeAddRefImpl<IBCTradingSettingsProvider>
{
public:
    explicit TradingSettingsProvider(std::shared_ptr<simbroker::SimBroker> broker) : m_broker(std::move(broker)) {}

    int getMinTrailingStep() override;
    int getMaxTrailingStep() override;
    int getMinQuantity(const char *instrument, IBCAccountRow *account) override;
    int getMaxQuantity(const char *instrument, IBCAccountRow *account) override;
    int getBaseUnitSize(const char *instrument, IBCAccountRow *account) override;
    double getMMR(const char *instrument, IBCAccountRow *account) override;
    int getDailyOpenSource(const char *instrument) override;

private:
    bool known(const char *instrument) const;
    // Shared ownership: a provider that a client still holds keeps the broker object alive for as
    // long as the provider lives.
    std::shared_ptr<simbroker::SimBroker> m_broker;
};

class LoginRules : public TThreadSafeAddRefImpl<IBCLoginRules>
{
public:
    explicit LoginRules(Session *session);
    ~LoginRules() override;

    bool isTableLoadedByDefault(BCTable table) override;
    IBCResponse *getTableRefreshResponse(BCTable table) override;
    IBCResponse *getSystemPropertiesResponse() override;
    IBCTradingSettingsProvider *getTradingSettingsProvider() override;

    // A GetOffers / GetAccounts response of the broker's current rows (one reference).
    static IBCResponse *tableResponse(simbroker::SimBroker &broker, BCTable table, const QByteArray &requestId);

private:
    Session *m_session; // with a reference
};

} // namespace brokerconnect

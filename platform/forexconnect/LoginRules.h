/*
 * Declares the two objects a client uses after login: LoginRules, which hands out table and
 * property responses, and TradingSettingsProvider, which it creates for limits and margins. Both
 * are reference counted. They differ in what they keep alive: the rules hold the session, the
 * provider only the broker.
 */
#pragma once

// Login rules and trading settings of a session, answered from the simulated broker.

#include "platform/forexconnect/IO2GLoginRules.h"

#include <QByteArray>

#include <memory>

namespace simbroker {
// A forward declaration is enough here, as this header uses the broker only through a reference
// and a shared_ptr.
class SimBroker;
}

namespace forexconnect {

class Session;

class TradingSettingsProvider : public TThreadSafeAddRefImpl<IO2GTradingSettingsProvider>
{
public:
    explicit TradingSettingsProvider(std::shared_ptr<simbroker::SimBroker> broker) : m_broker(std::move(broker)) {}

    int getMinTrailingStep() override;
    int getMaxTrailingStep() override;
    int getMinQuantity(const char *instrument, IO2GAccountRow *account) override;
    int getMaxQuantity(const char *instrument, IO2GAccountRow *account) override;
    int getBaseUnitSize(const char *instrument, IO2GAccountRow *account) override;
    double getMMR(const char *instrument, IO2GAccountRow *account) override;
    int getDailyOpenSource(const char *instrument) override;

private:
    // False for a null name and for one the broker's configuration does not list.
    bool known(const char *instrument) const;
    // Shared ownership, so the settings can still be read when the session has let go of the
    // broker.
    std::shared_ptr<simbroker::SimBroker> m_broker;
};

class LoginRules : public TThreadSafeAddRefImpl<IO2GLoginRules>
{
public:
    explicit LoginRules(Session *session);
    ~LoginRules() override;

    bool isTableLoadedByDefault(O2GTable table) override;
    IO2GResponse *getTableRefreshResponse(O2GTable table) override;
    IO2GResponse *getSystemPropertiesResponse() override;
    IO2GTradingSettingsProvider *getTradingSettingsProvider() override;

    // A GetOffers / GetAccounts response of the broker's current rows (one reference).
    static IO2GResponse *tableResponse(simbroker::SimBroker &broker, O2GTable table, const QByteArray &requestId);

private:
    Session *m_session; // with a reference
};

} // namespace forexconnect

/*
 * Answers a session's login questions straight from the simulated broker: which tables come with
 * the login, their rows, the system properties and the trading settings. LoginRules reaches the
 * broker through the session it holds a reference to, and asks for it anew at each call. Table
 * rows and properties are copied into a fresh Response, so an answer is a picture of one moment.
 * Trading settings are not copied: TradingSettingsProvider keeps the broker itself and looks up
 * each value when asked.
 */
#include "platform/forexconnect/LoginRules.h"

#include "platform/forexconnect/Responses.h"
#include "platform/forexconnect/Rows.h"
#include "platform/forexconnect/Session.h"
#include "platform/simbroker/SimBroker.h"

namespace forexconnect {

namespace {

// A missing row and a row without an id both give an empty id, so the callers pass the result on
// without a check of their own.
QByteArray accountIdOf(IO2GAccountRow *account)
{
    return account && account->getAccountID() ? QByteArray(account->getAccountID()) : QByteArray();
}

// The properties the broker is asked for; those it has no value for are left out.
const char *const kSystemProperties[] = {"BASE_CRNCY", "BASE_CRNCY_PRECISION", "BASE_CRNCY_SYMBOL",
                                         "END_TRADING_DAY", "TP_153"};

} // namespace

// The null test comes first, so no name is looked up for a null pointer. The getters that take an
// instrument ask here before they question the broker, and answer -1 when it says no.
bool TradingSettingsProvider::known(const char *instrument) const
{
    return instrument && m_broker->config().findInstrument(QByteArray(instrument));
}

// The trailing step limits take no instrument, so there is nothing to look up and no -1 answer
// from here.
int TradingSettingsProvider::getMinTrailingStep() { return m_broker->minTrailingStep(); }
int TradingSettingsProvider::getMaxTrailingStep() { return m_broker->maxTrailingStep(); }

int TradingSettingsProvider::getMinQuantity(const char *instrument, IO2GAccountRow *account)
{
    return known(instrument) ? m_broker->minQuantity(QByteArray(instrument), accountIdOf(account)) : -1;
}

int TradingSettingsProvider::getMaxQuantity(const char *instrument, IO2GAccountRow *account)
{
    return known(instrument) ? m_broker->maxQuantity(QByteArray(instrument), accountIdOf(account)) : -1;
}

int TradingSettingsProvider::getBaseUnitSize(const char *instrument, IO2GAccountRow *account)
{
    return known(instrument) ? m_broker->baseUnitSize(QByteArray(instrument), accountIdOf(account)) : -1;
}

// The same rule as for the quantities, with -1.0 as the mark of an unknown instrument; test for it
// before using the result in a margin sum.
double TradingSettingsProvider::getMMR(const char *instrument, IO2GAccountRow *account)
{
    return known(instrument) ? m_broker->mmr(QByteArray(instrument), accountIdOf(account)) : -1.0;
}

int TradingSettingsProvider::getDailyOpenSource(const char *instrument)
{
    return known(instrument) ? m_broker->usePreviousDailyBar(QByteArray(instrument)) : -1;
}

// The session must not be null. The reference taken here is the one the destructor releases, so
// the raw pointer stays valid for as long as this object lives.
LoginRules::LoginRules(Session *session) : m_session(session) { m_session->addRef(); }

LoginRules::~LoginRules() { m_session->release(); }

bool LoginRules::isTableLoadedByDefault(O2GTable table) { return table == Offers || table == Accounts; }

IO2GResponse *LoginRules::tableResponse(simbroker::SimBroker &broker, O2GTable table, const QByteArray &requestId)
{
    if (table == Offers) {
        auto *response = new Response(GetOffers, requestId);
        for (const auto &offer : broker.offers())
            response->rows.append(O2G2Ptr<IO2GRow>(new OfferRow(offer)));
        return response;
    }
    // The response type must match the row class appended below: the readers in Responses.cpp
    // choose their static_cast by that type alone.
    if (table == Accounts) {
        auto *response = new Response(GetAccounts, requestId);
        for (const auto &account : broker.accounts())
            response->rows.append(O2G2Ptr<IO2GRow>(new AccountRow(account)));
        return response;
    }
    return nullptr;
}

IO2GResponse *LoginRules::getTableRefreshResponse(O2GTable table)
{
    // The connection is tested before the broker is dereferenced below; keep that order.
    if (!isTableLoadedByDefault(table) || !m_session->isConnected())
        return nullptr;
    // The request id is empty because no request led to this response.
    return tableResponse(*m_session->broker(), table, QByteArray());
}

IO2GResponse *LoginRules::getSystemPropertiesResponse()
{
    auto *response = new Response(GetSystemProperties, QByteArray());
    for (const char *name : kSystemProperties) {
        const QByteArray value = m_session->broker()->systemProperty(QByteArray(name));
        // With a value for four of the five names, the response lists four properties; a reader
        // sees no entry for the fifth, not an empty one.
        if (!value.isEmpty())
            response->properties.append(qMakePair(QByteArray(name), value));
    }
    return response;
}

IO2GTradingSettingsProvider *LoginRules::getTradingSettingsProvider()
{
    // Each call makes a new provider. It shares ownership of the broker, so it can be used after
    // these rules are gone.
    return new TradingSettingsProvider(m_session->broker());
}

} // namespace forexconnect

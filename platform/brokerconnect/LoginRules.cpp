/*
 * Serves trading limits and ready-made table or property responses straight from the broker behind
 * a session, without sending a request. The settings provider checks the instrument and then
 * forwards the question to the broker. LoginRules reaches the broker through the session it keeps
 * referenced, and packs offers, accounts or properties into a Response for the reader classes.
 */
#include "platform/brokerconnect/LoginRules.h"

#include "platform/brokerconnect/Responses.h"
#include "platform/brokerconnect/Rows.h"
#include "platform/brokerconnect/Session.h"
#include "platform/simbroker/SimBroker.h"

namespace brokerconnect {

namespace {

// A null row and a null id both become an empty array, so the broker receives an empty account id
// and the settings getters do not reject it.
QByteArray accountIdOf(IBCAccountRow *account)
{
    return account && account->getAccountID() ? QByteArray(account->getAccountID()) : QByteArray();
}

// The properties the broker is asked for; those it has no value for are left out.
const char *const kSystemProperties[] = {"BASE_CRNCY", "BASE_CRNCY_PRECISION", "BASE_CRNCY_SYMBOL",
                                         "END_TRADING_DAY", "TP_153"};

} // namespace

// The null test must come first, as the name is then turned into a QByteArray for the lookup.
bool TradingSettingsProvider::known(const char *instrument) const
{
    return instrument && m_broker->config().findInstrument(QByteArray(instrument));
}

int TradingSettingsProvider::getMinTrailingStep() { return m_broker->minTrailingStep(); }
int TradingSettingsProvider::getMaxTrailingStep() { return m_broker->maxTrailingStep(); }

// An unknown instrument gives -1 without asking the broker for a quantity, so callers must test
// for a negative result before calculating with it.
int TradingSettingsProvider::getMinQuantity(const char *instrument, IBCAccountRow *account)
{
    return known(instrument) ? m_broker->minQuantity(QByteArray(instrument), accountIdOf(account)) : -1;
}

int TradingSettingsProvider::getMaxQuantity(const char *instrument, IBCAccountRow *account)
{
    return known(instrument) ? m_broker->maxQuantity(QByteArray(instrument), accountIdOf(account)) : -1;
}

int TradingSettingsProvider::getBaseUnitSize(const char *instrument, IBCAccountRow *account)
{
    return known(instrument) ? m_broker->baseUnitSize(QByteArray(instrument), accountIdOf(account)) : -1;
}

double TradingSettingsProvider::getMMR(const char *instrument, IBCAccountRow *account)
{
    return known(instrument) ? m_broker->mmr(QByteArray(instrument), accountIdOf(account)) : -1.0;
}

int TradingSettingsProvider::getDailyOpenSource(const char *instrument)
{
    return known(instrument) ? m_broker->usePreviousDailyBar(QByteArray(instrument)) : -1;
}

// The session is dereferenced at once and must not be null. The reference taken here keeps it
// alive until the destructor releases it.
LoginRules::LoginRules(Session *session) : m_session(session) { m_session->addRef(); }

LoginRules::~LoginRules() { m_session->release(); }

// Must agree with the branches of tableResponse: a table added here alone would still get nullptr
// from there.
bool LoginRules::isTableLoadedByDefault(BCTable table) { return table == Offers || table == Accounts; }

// A broker with no accounts yields a response with zero rows; nullptr means only that the table is
// not one of these two.
IBCResponse *LoginRules::tableResponse(simbroker::SimBroker &broker, BCTable table, const QByteArray &requestId)
{
    if (table == Offers) {
        auto *response = new Response(GetOffers, requestId);
        for (const auto &offer : broker.offers())
            response->rows.append(BCPtr<IBCRow>(new OfferRow(offer)));
        return response;
    }
    if (table == Accounts) {
        auto *response = new Response(GetAccounts, requestId);
        for (const auto &account : broker.accounts())
            response->rows.append(BCPtr<IBCRow>(new AccountRow(account)));
        return response;
    }
    return nullptr;
}

IBCResponse *LoginRules::getTableRefreshResponse(BCTable table)
{
    // The connection is tested before the broker pointer is dereferenced below.
    if (!isTableLoadedByDefault(table) || !m_session->isConnected())
        return nullptr;
    // The request id is empty because this response answers no sent request.
    return tableResponse(*m_session->broker(), table, QByteArray());
}

IBCResponse *LoginRules::getSystemPropertiesResponse()
{
    auto *response = new Response(GetSystemProperties, QByteArray());
    for (const char *name : kSystemProperties) {
        const QByteArray value = m_session->broker()->systemProperty(QByteArray(name));
        // If two of the five names come back empty, the response holds three properties and the
        // others are absent rather than blank.
        if (!value.isEmpty())
            response->properties.append(qMakePair(QByteArray(name), value));
    }
    return response;
}

// The provider keeps no copy of the limits: its getters ask the broker at each call.
IBCTradingSettingsProvider *LoginRules::getTradingSettingsProvider()
{
    return new TradingSettingsProvider(m_session->broker());
}

} // namespace brokerconnect

/*
 * Computes and formats ticket figures, and reads the broker data they rest on. Absent data travels
 * as a value: pipCostUnits() returns 0, pipValue() turns that into a NaN, and money() prints the
 * NaN as a dash, so callers need no check between these steps.
 */
#include "trading/TicketMath.h"

#include "platform/brokerconnect/BrokerConnect.h"
#include "session/QBrokerConnect.h"

#include <cmath>
#include <limits>

namespace TicketMath {

const QChar kNoValue(0x2013);

QString money(const QLocale &locale, double value, const QString &currency)
{
    if (!std::isfinite(value))
        return QString(kNoValue);
    return locale.toCurrencyString(value, currency);
}

QString moneyRatio(const QLocale &locale, double numerator, double denominator, const QString &currency)
{
    // The numerator needs no check here: a NaN or infinite one gives a quotient that money() turns
    // into the dash.
    if (denominator == 0 || !std::isfinite(denominator))
        return QString(kNoValue);
    return money(locale, numerator / denominator, currency);
}

QString percentOf(const QLocale &locale, double value, double base)
{
    if (base == 0 || !std::isfinite(base) || !std::isfinite(value))
        return QString(kNoValue);
    return locale.toString(value / base * 100.0, 'f', 2);
}

// Truncates to whole thousands: 10,000 gives 10, 1,500 gives 1, and a base size of 1 gives 0,
// which is raised to 1 so the step is never zero.
int amountStepK(double baseUnitSize)
{
    const int k = int(baseUnitSize * 0.001);
    return k < 1 ? 1 : k;
}

int pipCostUnits(QBrokerConnect *brokerConnect, const QString &instrument)
{
    IBCSession *session = brokerConnect ? brokerConnect->rawSession() : nullptr;
    BCPtr<IBCLoginRules> rules = session ? session->getLoginRules() : nullptr;
    BCPtr<IBCTradingSettingsProvider> settings = rules ? rules->getTradingSettingsProvider() : nullptr;
    if (!settings || instrument.isEmpty())
        return 0;
    // Asked without an account: a currency pair's pip cost is per 1,000 even where an account
    // trades in steps of 10,000, and the broker books P/L that way.
    const int units = settings->getBaseUnitSize(instrument.toLatin1().constData(), nullptr);
    return units > 0 ? units : 0;
}

// For example, 5,000 units at a pip cost of 0.1 per 1,000 give 5,000 * 0.1 / 1,000 = 0.5.
double pipValue(double units, double pipCost, int pipCostUnits)
{
    if (pipCostUnits <= 0)
        return std::numeric_limits<double>::quiet_NaN();
    return units * pipCost / pipCostUnits;
}

// Searches the accounts response already held by the login rules, so no request is sent. The
// caller owns the reference on the returned row and has to release it.
IBCAccountRow *loginAccountRow(IBCSession *session, const QByteArray &accountId)
{
    if (!session)
        return nullptr;
    BCPtr<IBCLoginRules> rules = session->getLoginRules();
    if (!rules || !rules->isTableLoadedByDefault(Accounts))
        return nullptr;
    BCPtr<IBCResponse> response = rules->getTableRefreshResponse(Accounts);
    BCPtr<IBCResponseReaderFactory> readers = session->getResponseReaderFactory();
    if (!response || !readers)
        return nullptr;
    BCPtr<IBCAccountsTableResponseReader> reader = readers->createAccountsTableReader(response);
    if (!reader)
        return nullptr;
    for (int i = 0; i < reader->size(); ++i) {
        IBCAccountRow *row = reader->getRow(i);
        if (!row)
            continue;
        const char *id = row->getAccountID();
        if (QByteArray(id ? id : "") == accountId)
            return row;
        // Rows that do not match give their reference back here; the matching row leaves the loop
        // with its reference still held.
        row->release();
    }
    return nullptr;
}

QString accountCurrency(QBrokerConnect *brokerConnect)
{
    if (!brokerConnect)
        return QString();
    const QMap<QString, QString> properties =
        QBrokerConnect::systemProperties(brokerConnect->rawSession(), QStringList{QStringLiteral("BASE_CRNCY")});
    return properties.value(QStringLiteral("BASE_CRNCY"));
}

} // namespace TicketMath

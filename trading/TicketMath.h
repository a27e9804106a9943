#pragma once

#include <QLocale>
#include <QString>

// Figures shared by the tickets and dialogs: money in the account currency, and divisions
// that show "–" instead of dividing by zero.
class IBCAccountRow;
class IBCSession;
class QBrokerConnect;

namespace TicketMath {

// value as money, or "–" when it is not a number (a figure whose basis the broker did not give).
QString money(const QLocale &locale, double value, const QString &currency);
// numerator / denominator as money, or "–" when the denominator is 0 (or not a number).
QString moneyRatio(const QLocale &locale, double numerator, double denominator, const QString &currency);
// value / base * 100 with 2 decimals, or "–" when base is 0 or value is not a number.
QString percentOf(const QLocale &locale, double value, double base);
// The amount step in thousands of an account's base unit size: at least 1.
int amountStepK(double baseUnitSize);
// The units of an instrument that the broker's pip cost is the value of: the instrument's own
// base unit size in the trading settings (1,000 for a currency pair whatever the account trades
// in; 1, 10, 50 or 100 for a metal, an index or a commodity). The broker's maintenance margin
// (MMR) is per the same lot. 0 when the broker does not say.
int pipCostUnits(QBrokerConnect *brokerConnect, const QString &instrument);
// Money of one pip on `units` of an instrument whose pip cost is `pipCost` per `pipCostUnits`
// units, as the broker books P/L; not a number when `pipCostUnits` is not positive.
double pipValue(double units, double pipCost, int pipCostUnits);
// The row of the login's accounts answer with that id, with a reference (null when the accounts
// table is not preloaded or has no such row): the account the trading settings are asked for.
IBCAccountRow *loginAccountRow(IBCSession *session, const QByteArray &accountId);
// The account currency the broker names ("BASE_CRNCY"), empty when absent.
QString accountCurrency(QBrokerConnect *brokerConnect);

extern const QChar kNoValue; // "–"

} // namespace TicketMath

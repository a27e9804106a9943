#pragma once

#include <QLocale>
#include <QString>

// Figures shared by the tickets and dialogs: money in the account currency, and divisions
// that show "–" instead of dividing by zero.
class QBrokerConnect;

namespace TicketMath {

QString money(const QLocale &locale, double value, const QString &currency);
// numerator / denominator as money, or "–" when the denominator is 0 (or not a number).
QString moneyRatio(const QLocale &locale, double numerator, double denominator, const QString &currency);
// value / base * 100 with 2 decimals, or "–" when base is 0.
QString percentOf(const QLocale &locale, double value, double base);
// The amount step in thousands of an account's base unit size: at least 1.
int amountStepK(double baseUnitSize);
// The account currency the broker names ("BASE_CRNCY"), empty when absent.
QString accountCurrency(QBrokerConnect *brokerConnect);

extern const QChar kNoValue; // "–"

} // namespace TicketMath

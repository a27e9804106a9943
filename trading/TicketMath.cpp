#include "trading/TicketMath.h"

#include "session/QBrokerConnect.h"

#include <cmath>

namespace TicketMath {

const QChar kNoValue(0x2013);

QString money(const QLocale &locale, double value, const QString &currency)
{
    return locale.toCurrencyString(value, currency);
}

QString moneyRatio(const QLocale &locale, double numerator, double denominator, const QString &currency)
{
    if (denominator == 0 || !std::isfinite(denominator))
        return QString(kNoValue);
    return money(locale, numerator / denominator, currency);
}

QString percentOf(const QLocale &locale, double value, double base)
{
    if (base == 0 || !std::isfinite(base))
        return QString(kNoValue);
    return locale.toString(value / base * 100.0, 'f', 2);
}

int amountStepK(double baseUnitSize)
{
    const int k = int(baseUnitSize * 0.001);
    return k < 1 ? 1 : k;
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

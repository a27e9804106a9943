/*
 * Maps instrument type numbers to category names through one shared table, which both lookups use.
 */
#include "session/InstrumentCategories.h"

namespace haverlund::brokerconnect {

const QHash<int, QString> &InstrumentCategories::names()
{
    // Type 6 has no entry: name(6) is empty, while displayValue() gives back the 6.
    static const QHash<int, QString> table{
        {1, QStringLiteral("Forex")},           {2, QStringLiteral("CFD Indices")},
        {3, QStringLiteral("CFD Commodities")}, {4, QStringLiteral("CFD Treasuries")},
        {5, QStringLiteral("CFD Bullion")},     {7, QStringLiteral("FX Index")},
    };
    return table;
}

QString InstrumentCategories::name(int instrumentType)
{
    return names().value(instrumentType);
}

// Text that isn't a number, such as "Gold", fails the conversion and is returned unchanged.
QVariant InstrumentCategories::displayValue(const QVariant &value)
{
    bool ok = false;
    const int type = value.toInt(&ok);
    if (ok) {
        const auto it = names().constFind(type);
        if (it != names().constEnd())
            return it.value();
    }
    return value;
}

} // namespace haverlund::brokerconnect

#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

namespace haverlund::brokerconnect {

// Names of the offers table's instrument types ("Forex", "CFD Indices" ...), as every list of
// offers shows them. Types without a name show as their number.
class InstrumentCategories
{
public:
    // The table, built on first use and kept for the process. GUI thread only.
    static const QHash<int, QString> &names();
    // Empty when the type has no name.
    static QString name(int instrumentType);
    // The value a list shows for a display-role value: the category name when the value is
    // a whole number with a name, else the value itself.
    static QVariant displayValue(const QVariant &value);
};

} // namespace haverlund::brokerconnect

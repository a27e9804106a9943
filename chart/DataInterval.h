#pragma once

#include "marketdata/DataIntervalType.h"

#include <QString>

// Parses an interval code into its unit and count. A bare "D", "W", "M" or "Y" counts 1; a count
// below 1 is refused. *count is written before the unit letter is checked. Header-only, so the
// market-data layer can use it without linking the chart library.
inline bool parseDataInterval(const QString &code, hvdata::marketdata::DataIntervalType *type, int *count)
{
    using namespace hvdata::marketdata;
    if (code.isEmpty())
        return false;
    int n = 0;
    if (code.size() == 1) {
        const QChar c = code.at(0);
        if (c != QLatin1Char('D') && c != QLatin1Char('W') && c != QLatin1Char('M') && c != QLatin1Char('Y'))
            return false;
        n = 1;
    } else {
        bool ok = false;
        n = code.midRef(1).toInt(&ok, 10);
        if (!ok)
            return false;
    }
    if (count)
        *count = n;
    DataIntervalType unit;
    switch (code.at(0).unicode()) {
    case 't': unit = Tick; break;
    case 's': unit = Second; break;
    case 'm': unit = Minute; break;
    case 'H': unit = Hour; break;
    case 'D': unit = Day; break;
    case 'W': unit = Week; break;
    case 'M': unit = Month; break;
    case 'Q': unit = Quarter; break;
    case 'Y': unit = Year; break;
    default: return false;
    }
    if (n < 1)
        return false;
    if (type)
        *type = unit;
    return true;
}

// The same with the unit as a plain int.
inline bool parseDataInterval(const QString &code, int *unit, int *count)
{
    hvdata::marketdata::DataIntervalType t;
    if (!parseDataInterval(code, &t, count))
        return false;
    if (unit)
        *unit = int(t);
    return true;
}

#pragma once

#include "marketdata/ChartSymbol.h"

#include <QLocale>
#include <QMetaType>
#include <QString>

// What a fired price alert tells its listeners.
struct PriceAlertEvent
{
    fx::ChartSymbol chartSymbol;
    QString comment;
    double y2 = 0;
    double y3 = 0;
    int condition = 0;
};

Q_DECLARE_METATYPE(PriceAlertEvent)

// The message shown for a fired alert ("EUR/USD ABOVE 1.2 : comment"); levels with six
// significant digits in the locale's notation. Empty for an unknown condition.
QString priceAlertText(const PriceAlertEvent &event, const QLocale &locale);

#pragma once

#include <QLocale>
#include <QString>

// A price or value as text: with digits >= 0 that many decimals; with digits < 0, 4 decimals
// below 10, 1 decimal above 1000, else 2.
QString formatNumber(const QLocale &locale, double value, int digits);

#pragma once

#include <QLocale>
#include <QString>

// A price or value as text: with digits >= 0 that many decimals; with digits < 0, 4 decimals
// below 10, 1 decimal above 1000, else 2.
QString formatNumber(const QLocale &locale, double value, int digits);
// The decimals formatNumber shows `value` with.
int formatDecimals(double value, int digits);
// `value` rounded to what formatNumber shows of it, so that a price taken from the text the user
// reads is that price; a value that is no finite number stays as it is.
double formattedValue(double value, int digits);

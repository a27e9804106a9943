/*
 * Picks a decimal count from the magnitude when none is given, and uses that same choice for text
 * and for rounding, so the two agree.
 */
#include "chart/NumberFormat.h"

#include <cmath>

int formatDecimals(double value, int digits)
{
    if (digits >= 0)
        return digits;
    const double a = std::abs(value);
    if (a < 10)
        return 4;
    if (a > 1000)
        return 1;
    return 2;
}

QString formatNumber(const QLocale &locale, double value, int digits)
{
    return locale.toString(value, 'f', formatDecimals(value, digits));
}

double formattedValue(double value, int digits)
{
    if (!std::isfinite(value))
        return value;
    const double scale = std::pow(10.0, formatDecimals(value, digits));
    const double rounded = std::round(value * scale) / scale;
    // Scaling a huge value can overflow to infinity; it then stays unrounded.
    return std::isfinite(rounded) ? rounded : value;
}

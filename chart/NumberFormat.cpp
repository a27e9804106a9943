#include "chart/NumberFormat.h"

#include <cmath>

QString formatNumber(const QLocale &locale, double value, int digits)
{
    if (digits >= 0)
        return locale.toString(value, 'f', digits);
    const double a = std::abs(value);
    if (a < 10)
        return locale.toString(value, 'f', 4);
    if (a > 1000)
        return locale.toString(value, 'f', 1);
    return locale.toString(value, 'f', 2);
}

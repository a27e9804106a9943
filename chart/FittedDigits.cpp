/*
 * Turns the largest magnitude of a pane's values into a number of decimals, and ends the pending
 * state only when that succeeds.
 */
#include "chart/FittedDigits.h"

#include <algorithm>
#include <cmath>

void FittedDigits::recordApplied(bool given)
{
    if (given)
        m_given = true;
    m_pending = !m_given;
}

int FittedDigits::fit(double largest)
{
    const int digits = digitsFor(largest);
    if (digits >= 0)
        m_pending = false;
    return digits;
}

double FittedDigits::largestMagnitude(const double *values, int count, double largest)
{
    for (int i = 0; i < count; ++i)
        if (std::isfinite(values[i]))
            largest = std::max(largest, std::abs(values[i]));
    return largest;
}

int FittedDigits::digitsFor(double largest)
{
    if (!(largest > 0) || !std::isfinite(largest))
        return -1;
    // 250 has a floored log10 of 2 and gets 1 decimal; 0.03 floors to -2 and gets 5; 123456 would
    // get -2, which is raised to 0.
    const int digits = 3 - int(std::floor(std::log10(largest)));
    return std::max(0, std::min(8, digits));
}

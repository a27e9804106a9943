/*
 * Computes the pivot levels of one daily bar and tells whether a bar is fit for that.
 */
#include "chartwindow/PivotLevels.h"

PivotLevels PivotLevels::fromBar(double high, double low, double close)
{
    // High 110, low 100 and close 105 give P 105, R1 110, S1 100, R2 115, S2 95, R3 130 and S3 80.
    const double range = high - low;
    const double p = (high + low + close) / 3.0;
    PivotLevels l;
    l.values[P] = p;
    l.values[R1] = 2.0 * p - low;
    l.values[S1] = 2.0 * p - high;
    l.values[R2] = p + range;
    l.values[S2] = p - range;
    l.values[R3] = high + 2.0 * range;
    l.values[S3] = low - 2.0 * range;
    // The mid-levels read the values set above, so they come last: M1 is 87.5 for that bar.
    l.values[M1] = (l.values[S3] + l.values[S2]) / 2.0;
    l.values[M2] = (l.values[S2] + l.values[S1]) / 2.0;
    l.values[M3] = (l.values[S1] + p) / 2.0;
    l.values[M4] = (l.values[R1] + p) / 2.0;
    l.values[M5] = (l.values[R2] + l.values[R1]) / 2.0;
    l.values[M6] = (l.values[R3] + l.values[R2]) / 2.0;
    return l;
}

bool PivotLevels::usable(const TACandle &bar)
{
    // An instrument without stored bars gives an all-zero bar: nothing to draw at price 0 in 1970.
    if (bar.timestamp <= 0 || bar.high <= 0)
        return false;
    // A NaN price fails these comparisons too.
    return bar.high >= bar.low && bar.low <= bar.open && bar.open <= bar.high && bar.low <= bar.close
           && bar.close <= bar.high;
}

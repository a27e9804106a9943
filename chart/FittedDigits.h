#pragma once

// The digits of a study pane that no settings record gave any: four significant digits of the
// largest value it shows (2 for an RSI about 50, 6 for a MACD of 0.0012), fitted on the first
// values after each record. Without it such a pane keeps the default of none and shows a value
// of 0.03 as 0.
class FittedDigits
{
public:
    // A settings record was applied; `given` tells whether it set the digits. Given digits hold
    // from then on; otherwise the next values are fitted.
    void recordApplied(bool given);
    // True while digits are to be fitted and no values have been.
    bool pending() const { return m_pending; }
    // The digits for values whose largest magnitude is `largest`, which then end the pending
    // fit; -1 (still pending) when there is nothing to fit to (no finite value but 0).
    int fit(double largest);

    // The larger of `largest` and the largest finite magnitude among `count` values.
    static double largestMagnitude(const double *values, int count, double largest = 0);
    // Decimals for four significant digits of `largest`, from 0 to 8; -1 when it is not a
    // finite number above 0.
    static int digitsFor(double largest);

private:
    bool m_given = false;
    bool m_pending = true;
};

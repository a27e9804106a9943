#pragma once

#include <QVector>

enum class SimdPath;

// Simple and exponential moving averages. Both keep the input's length, hold 0 before the
// period and put the first value at the index equal to the period. Each simple average sums
// its window afresh, newest value first, x[i] + x[i-1] + ... + x[i-n+1], so a value is the
// same whichever way it is reached: a full run, a part of the line, or the last bar alone.
class MovingAverage
{
public:
    explicit MovingAverage(int period) : period(period) {}

    QVector<double> sma(QVector<double> values) const;
    QVector<double> ema(QVector<double> values) const;

    // The same into `out`, reusing its storage when nothing else shares it.
    void smaInto(const QVector<double> &values, QVector<double> &out) const;
    // On a given instruction-set path (an unavailable one falls back to the plain path).
    void smaInto(const QVector<double> &values, QVector<double> &out, SimdPath path) const;
    void emaInto(const QVector<double> &values, QVector<double> &out) const;
    static void emaSetInto(const QVector<double> &values, const QVector<int> &periods, const QVector<QVector<double> *> &outs);

    // The simple average at every index i in [from, to), into out[i - from], for period <= from;
    // the value at index k, for k in [from - period + 1, to), is x[k - origin].
    void smaSpan(const double *x, int origin, int from, int to, double *out) const;
    void smaSpan(const double *x, int origin, int from, int to, double *out, SimdPath path) const;

    // The value at index i of sma(values), for i >= period.
    double smaAt(const QVector<double> &values, int i) const;
    // The value at index i of ema(values) given the value at i - 1, for i > period.
    double emaNext(double value, double previous) const { return emaStep(value, previous, 2.0 / (period + 1)); }
    // One step of an exponential average of factor k; every path takes it, so their values agree.
    static double emaStep(double value, double previous, double k) { return (value - previous) * k + previous; }
    // The value at index period of ema(values): the mean of the first period values.
    double emaSeed(const double *x) const;

    // Exponential averages of several periods in one pass over the same values; the same
    // results as ema() for each period.
    static QVector<QVector<double>> emaSet(const QVector<double> &values, const QVector<int> &periods);

    int period;
};

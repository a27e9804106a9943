#pragma once

#include "chart/MovingAverage.h"

#include <QVector>

#include <cmath>

// The averages and window extremes one value at a time, as plainly as they are defined, for
// the faster kernels and the indicators to be held against bit for bit.
namespace reference {

// Each window summed afresh, newest value first.
inline QVector<double> sma(const QVector<double> &x, int n)
{
    const int s = x.size();
    if (s <= n)
        return {};
    QVector<double> out(s, 0.0);
    for (int i = n; i < s; ++i) {
        double sum = 0;
        for (int k = 0; k < n; ++k)
            sum += x[i - k];
        out[i] = sum / n;
    }
    return out;
}

// Seeded at index n with the mean of the first n values, then (x - previous) * k + previous.
inline QVector<double> ema(const QVector<double> &x, int n)
{
    const int s = x.size();
    if (s <= n)
        return {};
    QVector<double> out(s, 0.0);
    double seed = 0;
    for (int i = 0; i < n; ++i)
        seed += x[i];
    out[n] = seed / n;
    const double k = 2.0 / (n + 1);
    for (int i = n + 1; i < s; ++i)
        out[i] = (x[i] - out[i - 1]) * k + out[i - 1];
    return out;
}

// Highest of `highs` and lowest of `lows` over the window of n ending at i, walked back from i.
inline double highest(const QVector<double> &highs, int i, int n)
{
    double h = highs[i];
    for (int j = i - 1; j > i - n; --j)
        h = std::max(h, highs[j]);
    return h;
}

inline double lowest(const QVector<double> &lows, int i, int n)
{
    double l = lows[i];
    for (int j = i - 1; j > i - n; --j)
        l = std::min(l, lows[j]);
    return l;
}

} // namespace reference

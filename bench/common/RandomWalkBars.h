#pragma once

#include "marketdata/TACandles.h"

#include <QMap>
#include <QSharedPointer>

#include <algorithm>
#include <cmath>
#include <random>

// One-minute bars of a geometric random walk, the same for a given count in every run: stays
// positive over any length, so studies with logarithms or ratios see sensible prices.
inline QSharedPointer<TACandles> randomWalkBars(int n)
{
    auto bars = QSharedPointer<TACandles>::create();
    std::mt19937 rng(42);
    std::normal_distribution<double> step(0, 0.001), wick(0, 0.0005);
    double price = 1.1;
    for (QVector<double> *c : {&bars->open, &bars->high, &bars->low, &bars->close, &bars->volume,
                               &bars->openInterest, &bars->timestamp})
        c->resize(n);
    for (int i = 0; i < n; ++i) {
        const double o = price, c = o * std::exp(step(rng));
        bars->open[i] = o;
        bars->close[i] = c;
        bars->high[i] = std::max(o, c) * (1 + std::abs(wick(rng)));
        bars->low[i] = std::min(o, c) * (1 - std::abs(wick(rng)));
        bars->volume[i] = double(100 + (qint64(i) * 7919) % 5000); // wide: i * 7919 passes INT_MAX past 271,183 bars
        bars->openInterest[i] = 0;
        bars->timestamp[i] = 1.0e12 + double(i) * 60000.0;
        price = c * std::exp(step(rng) * 0.2);
    }
    return bars;
}

// The bars of one count, made once per run and shared by the benchmarks that ask for them.
inline QSharedPointer<TACandles> cachedBars(int n)
{
    static QMap<int, QSharedPointer<TACandles>> cache;
    if (!cache.contains(n))
        cache.insert(n, randomWalkBars(n));
    return cache.value(n);
}

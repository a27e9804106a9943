#pragma once

#include <QVector>

#include <algorithm>
#include <vector>

// Highest and lowest of each window of `window` consecutive values ending at i, for every
// i >= window - 1 (earlier elements are left as they are). Block prefix and suffix extremes,
// so the cost does not grow with the window.
void slidingMax(const double *x, int n, int window, double *out);
void slidingMin(const double *x, int n, int window, double *out);
// Both at once: the highest of `highs` and the lowest of `lows` per window, in one pass.
void slidingMaxMin(const double *highs, const double *lows, int n, int window, double *outMax, double *outMin);

enum class SimdPath;
// The same on a given instruction-set path (an unavailable one falls back to the plain path).
void slidingMaxMin(const double *highs, const double *lows, int n, int window, double *outMax, double *outMin,
                   SimdPath path);

// Calls each(i, highest, lowest) for each i in [from, to), with the highest of highs and the
// lowest of lows over the `window` values ending at i (from >= window - 1). Works a chunk at a
// time, in buffers that stay small whatever the history and are no larger than the range needs.
template <class Each>
void forEachWindowExtremes(const double *highs, const double *lows, int from, int to, int window, Each &&each)
{
    if (from >= to)
        return;
    const int chunk = std::min(4096, to - from);
    std::vector<double> highest(size_t(chunk + window)), lowest(size_t(chunk + window));
    for (int i0 = from; i0 < to; i0 += chunk) {
        const int i1 = std::min(i0 + chunk, to);
        const int base = i0 - window + 1;
        slidingMaxMin(highs + base, lows + base, i1 - base, window, highest.data(), lowest.data());
        for (int i = i0; i < i1; ++i)
            each(i, highest[size_t(i - base)], lowest[size_t(i - base)]);
    }
}

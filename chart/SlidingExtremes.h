#pragma once

#include <QVector>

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

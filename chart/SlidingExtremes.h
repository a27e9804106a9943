#pragma once

#include <QVector>

// Highest and lowest of each window of `window` consecutive values ending at i, for every
// i >= window - 1 (earlier elements are left as they are). Block prefix and suffix extremes,
// so the cost does not grow with the window.
void slidingMax(const double *x, int n, int window, double *out);
void slidingMin(const double *x, int n, int window, double *out);

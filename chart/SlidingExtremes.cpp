#include "chart/SlidingExtremes.h"

#include <algorithm>
#include <vector>

namespace {

template <typename Pick>
void sliding(const double *x, int n, int w, double *out, Pick pick)
{
    if (w < 1 || n < w)
        return;
    if (w == 1) {
        std::copy(x, x + n, out);
        return;
    }
    // prefix[i]: extreme from the start of i's block to i; suffix[i]: from i to the block end.
    // Scratch kept between calls: the indicators recompute over the same history again and again.
    thread_local std::vector<double> prefix, suffix;
    if (prefix.size() < size_t(n)) {
        prefix.resize(size_t(n));
        suffix.resize(size_t(n));
    }
    for (int b = 0; b < n; b += w) {
        const int e = std::min(b + w, n);
        prefix[size_t(b)] = x[b];
        for (int i = b + 1; i < e; ++i)
            prefix[size_t(i)] = pick(prefix[size_t(i - 1)], x[i]);
        suffix[size_t(e - 1)] = x[e - 1];
        for (int i = e - 2; i >= b; --i)
            suffix[size_t(i)] = pick(suffix[size_t(i + 1)], x[i]);
    }
    for (int i = w - 1; i < n; ++i)
        out[i] = pick(suffix[size_t(i - w + 1)], prefix[size_t(i)]);
}

} // namespace

void slidingMax(const double *x, int n, int window, double *out)
{
    sliding(x, n, window, out, [](double a, double b) { return b > a ? b : a; });
}

void slidingMin(const double *x, int n, int window, double *out)
{
    sliding(x, n, window, out, [](double a, double b) { return b < a ? b : a; });
}

void slidingMaxMin(const double *highs, const double *lows, int n, int w, double *outMax, double *outMin)
{
    if (w < 1 || n < w)
        return;
    if (w == 1) {
        std::copy(highs, highs + n, outMax);
        std::copy(lows, lows + n, outMin);
        return;
    }
    auto mx = [](double a, double b) { return b > a ? b : a; };
    auto mn = [](double a, double b) { return b < a ? b : a; };
    thread_local std::vector<double> pMax, sMax, pMin, sMin;
    if (pMax.size() < size_t(n)) {
        pMax.resize(size_t(n));
        sMax.resize(size_t(n));
        pMin.resize(size_t(n));
        sMin.resize(size_t(n));
    }
    double *pmx = pMax.data(), *smx = sMax.data(), *pmn = pMin.data(), *smn = sMin.data();
    for (int b = 0; b < n; b += w) {
        const int e = std::min(b + w, n);
        pmx[b] = highs[b];
        pmn[b] = lows[b];
        for (int i = b + 1; i < e; ++i) {
            pmx[i] = mx(pmx[i - 1], highs[i]);
            pmn[i] = mn(pmn[i - 1], lows[i]);
        }
        smx[e - 1] = highs[e - 1];
        smn[e - 1] = lows[e - 1];
        for (int i = e - 2; i >= b; --i) {
            smx[i] = mx(smx[i + 1], highs[i]);
            smn[i] = mn(smn[i + 1], lows[i]);
        }
    }
    for (int i = w - 1; i < n; ++i) {
        outMax[i] = mx(smx[i - w + 1], pmx[i]);
        outMin[i] = mn(smn[i - w + 1], pmn[i]);
    }
}

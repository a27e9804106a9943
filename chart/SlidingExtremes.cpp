#include "chart/SlidingExtremes.h"

#include "chart/SimdPath.h"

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

namespace {

// Window extremes by doubling, chunk by chunk so the work stays in cache: after the passes with
// spans 1, 2, 4, ... a value holds the extreme of the last k values ending there (k the largest
// power of two not above the window); two overlapping such spans cover the window. Inlined into
// each instruction-set path, which the compiler vectorises for its target.
#if defined(__GNUC__) || defined(__clang__)
#define VANTOREL_INLINE __attribute__((always_inline)) inline
#define VANTOREL_RESTRICT __restrict
#else
#define VANTOREL_INLINE inline
#define VANTOREL_RESTRICT
#endif

VANTOREL_INLINE void doublingMaxMin(const double *highs, const double *lows, int n, int w, double *outMax,
                                    double *outMin)
{
    int k = 1;
    while (k * 2 <= w)
        k *= 2;
    const int chunk = 4096;
    thread_local std::vector<double> buffers;
    const size_t len = size_t(chunk + w);
    if (buffers.size() < 4 * len)
        buffers.resize(4 * len);
    double *VANTOREL_RESTRICT ha = buffers.data(), *VANTOREL_RESTRICT hb = ha + len;
    double *VANTOREL_RESTRICT la = hb + len, *VANTOREL_RESTRICT lb = la + len;
    for (int start = w - 1; start < n; start += chunk) {
        const int end = std::min(start + chunk, n);
        const int base = start - (w - 1);
        const int m = end - base;
        std::copy(highs + base, highs + end, ha);
        std::copy(lows + base, lows + end, la);
        double *hs = ha, *hd = hb, *ls = la, *ld = lb;
        for (int s = 1; s < k; s *= 2) {
            for (int j = 0; j < s; ++j) {
                hd[j] = hs[j];
                ld[j] = ls[j];
            }
            for (int j = s; j < m; ++j) {
                const double h0 = hs[j], h1 = hs[j - s], l0 = ls[j], l1 = ls[j - s];
                hd[j] = h1 > h0 ? h1 : h0;
                ld[j] = l1 < l0 ? l1 : l0;
            }
            std::swap(hs, hd);
            std::swap(ls, ld);
        }
        const int back = w - k;
        for (int i = start; i < end; ++i) {
            const int j = i - base;
            const double h0 = hs[j], h1 = hs[j - back], l0 = ls[j], l1 = ls[j - back];
            outMax[i] = h1 > h0 ? h1 : h0;
            outMin[i] = l1 < l0 ? l1 : l0;
        }
    }
}

void doublingPlain(const double *highs, const double *lows, int n, int w, double *outMax, double *outMin)
{
    doublingMaxMin(highs, lows, n, w, outMax, outMin);
}

#if VANTOREL_X86_KERNELS
__attribute__((target("avx2"))) void doublingAvx2(const double *highs, const double *lows, int n, int w, double *outMax,
                                                  double *outMin)
{
    doublingMaxMin(highs, lows, n, w, outMax, outMin);
}
#endif

} // namespace

void slidingMaxMin(const double *highs, const double *lows, int n, int w, double *outMax, double *outMin)
{
    slidingMaxMin(highs, lows, n, w, outMax, outMin, bestSimdPath());
}

void slidingMaxMin(const double *highs, const double *lows, int n, int w, double *outMax, double *outMin,
                   SimdPath path)
{
    if (w < 1 || n < w)
        return;
#if VANTOREL_X86_KERNELS
    // The doubling passes gain nothing from AVX-512 over AVX2.
    if (path != SimdPath::Plain && isSimdPathAvailable(SimdPath::Avx2))
        return doublingAvx2(highs, lows, n, w, outMax, outMin);
#else
    (void)path;
#endif
    doublingPlain(highs, lows, n, w, outMax, outMin);
}

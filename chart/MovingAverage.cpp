#include "chart/MovingAverage.h"

#include "chart/SimdPath.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Windows of consecutive indexes are independent: sum several at once, lane by lane, each in
// the order x[i], x[i-1], ..., x[i-n+1]. The rounding is exactly that of one window at a time,
// so every path gives the same bits.

void smaTail(const double *x, double *out, int i, int s, int n)
{
    for (; i < s; ++i) {
        double sum = 0;
        for (int k = 0; k < n; ++k)
            sum += x[i - k];
        out[i] = sum / n;
    }
}

// Standard C++ for every compiler and processor; eight windows at a time in local arrays,
// which compilers vectorise where they can.
void smaPlain(const double *x, double *out, int from, int s, int n)
{
    constexpr int Lanes = 8;
    int i = from;
    for (; i + Lanes <= s; i += Lanes) {
        double acc[Lanes] = {};
        for (int k = 0; k < n; ++k) {
            const double *p = x + i - k;
            for (int l = 0; l < Lanes; ++l)
                acc[l] += p[l];
        }
        for (int l = 0; l < Lanes; ++l)
            out[i + l] = acc[l] / n;
    }
    smaTail(x, out, i, s, n);
}

#if VANTOREL_X86_KERNELS

using v4d = double __attribute__((vector_size(32)));

template <int Lanes>
__attribute__((always_inline)) inline void smaBlock(const double *x, double *out, int i, int n)
{
    // Lanes windows ending at i .. i+Lanes-1, in groups of 4.
    constexpr int G = Lanes / 4;
    v4d acc[G];
    for (int g = 0; g < G; ++g)
        acc[g] = v4d{0, 0, 0, 0};
    for (int k = 0; k < n; ++k) {
        const double *p = x + i - k;
        for (int g = 0; g < G; ++g) {
            v4d v;
            std::memcpy(&v, p + 4 * g, sizeof(v));
            acc[g] += v;
        }
    }
    const v4d div = v4d{double(n), double(n), double(n), double(n)};
    for (int g = 0; g < G; ++g) {
        const v4d r = acc[g] / div;
        std::memcpy(out + i + 4 * g, &r, sizeof(r));
    }
}

__attribute__((target("avx2"))) void smaAvx2(const double *x, double *out, int from, int s, int n)
{
    int i = from;
    for (; i + 16 <= s; i += 16)
        smaBlock<16>(x, out, i, n);
    for (; i + 4 <= s; i += 4)
        smaBlock<4>(x, out, i, n);
    smaTail(x, out, i, s, n);
}

using v8d = double __attribute__((vector_size(64)));

template <int Groups>
__attribute__((always_inline)) inline void smaBlock8(const double *x, double *out, int i, int n)
{
    v8d acc[Groups];
    for (int g = 0; g < Groups; ++g)
        acc[g] = v8d{0, 0, 0, 0, 0, 0, 0, 0};
    for (int k = 0; k < n; ++k) {
        const double *p = x + i - k;
        for (int g = 0; g < Groups; ++g) {
            v8d v;
            std::memcpy(&v, p + 8 * g, sizeof(v));
            acc[g] += v;
        }
    }
    const double d = double(n);
    const v8d div = v8d{d, d, d, d, d, d, d, d};
    for (int g = 0; g < Groups; ++g) {
        const v8d r = acc[g] / div;
        std::memcpy(out + i + 8 * g, &r, sizeof(r));
    }
}

__attribute__((target("avx512f"))) void smaAvx512(const double *x, double *out, int from, int s, int n)
{
    int i = from;
    for (; i + 32 <= s; i += 32)
        smaBlock8<4>(x, out, i, n);
    for (; i + 8 <= s; i += 8)
        smaBlock8<1>(x, out, i, n);
    smaTail(x, out, i, s, n);
}

#endif

void smaRange(SimdPath path, const double *x, double *out, int from, int s, int n)
{
#if VANTOREL_X86_KERNELS
    if (path == SimdPath::Avx512 && isSimdPathAvailable(path))
        return smaAvx512(x, out, from, s, n);
    if (path == SimdPath::Avx2 && isSimdPathAvailable(path))
        return smaAvx2(x, out, from, s, n);
#else
    (void)path;
#endif
    smaPlain(x, out, from, s, n);
}

} // namespace

// Sizes `out` to s with zeros before `zeros`; the rest is left to the caller to fill.
static void prepareOutput(QVector<double> &out, int s, int zeros)
{
    out.resize(s);
    std::fill(out.data(), out.data() + std::min(zeros, s), 0.0);
}

void MovingAverage::smaInto(const QVector<double> &values, QVector<double> &out) const
{
    smaInto(values, out, bestSimdPath());
}

void MovingAverage::smaInto(const QVector<double> &values, QVector<double> &out, SimdPath path) const
{
    const int s = values.size();
    const int n = period;
    if (s <= n || n < 1) {
        out.resize(0);
        return;
    }
    prepareOutput(out, s, n);
    smaRange(path, values.constData(), out.data(), n, s, n);
}

QVector<double> MovingAverage::sma(QVector<double> values) const
{
    QVector<double> out;
    smaInto(values, out);
    return out;
}

double MovingAverage::smaAt(const QVector<double> &values, int i) const
{
    double sum = 0;
    const double *x = values.constData();
    for (int k = 0; k < period; ++k)
        sum += x[i - k];
    return sum / period;
}

void MovingAverage::emaInto(const QVector<double> &values, QVector<double> &out) const
{
    emaSetInto(values, {period}, {&out});
}

QVector<double> MovingAverage::ema(QVector<double> values) const
{
    QVector<double> out;
    emaInto(values, out);
    return out;
}

double MovingAverage::emaNext(double value, double previous) const
{
    const double k = 2.0 / (period + 1);
    return (value - previous) * k + previous;
}

QVector<QVector<double>> MovingAverage::emaSet(const QVector<double> &values, const QVector<int> &periods)
{
    QVector<QVector<double>> out(periods.size());
    QVector<QVector<double> *> outs;
    for (QVector<double> &o : out)
        outs.append(&o);
    emaSetInto(values, periods, outs);
    return out;
}

void MovingAverage::emaSetInto(const QVector<double> &values, const QVector<int> &periods,
                               const QVector<QVector<double> *> &outs)
{
    const int m = periods.size();
    const int s = values.size();
    const double *x = values.constData();
    struct Chain { int period; double k; double *o; };
    std::vector<Chain> chains;
    int first = s;
    for (int j = 0; j < m; ++j) {
        const int n = periods[j];
        QVector<double> &out = *outs[j];
        if (s <= n || n < 1) {
            out.resize(0);
            continue;
        }
        double seed = 0;
        for (int i = 0; i < n; ++i)
            seed += x[i];
        seed /= n;
        prepareOutput(out, s, n);
        double *o = out.data();
        o[n] = seed;
        chains.push_back({n, 2.0 / (n + 1), o});
        first = std::min(first, n + 1);
    }
    // The chains are independent: stepping them together keeps the processor busy.
    const size_t count = chains.size();
    for (int i = first; i < s; ++i) {
        const double xi = x[i];
        for (size_t a = 0; a < count; ++a) {
            const Chain &c = chains[a];
            if (i > c.period)
                c.o[i] = (xi - c.o[i - 1]) * c.k + c.o[i - 1];
        }
    }
}

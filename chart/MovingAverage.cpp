/*
 * Computes simple and exponential moving averages over whole lines, spans or a single bar. Simple
 * averages go through smaSpan() to a kernel chosen by instruction set, and what does not fill a
 * block ends in smaTail(). Exponential averages are seeded in emaSetInto() and then stepped in
 * groups of up to four by runChains(). The single-bar functions add and step in the same order as
 * the full runs, which keeps an updated last value equal to a recalculated one.
 */
#include "chart/MovingAverage.h"

#include "chart/ResizeForOverwrite.h"
#include "chart/SimdPath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Consecutive windows are independent: several are summed at once, lane by lane, each in the
// order q[t], q[t-1], ..., q[t-n+1]. The rounding is exactly that of one window at a time, so
// every path gives the same bits. q[t] is the newest value of output t's window.

void smaTail(const double *q, double *out, int t, int count, int n)
{
    // Reads back to q[t - n + 1], so the caller must have n - 1 values in front of q[0].
    for (; t < count; ++t) {
        double sum = 0;
        for (int k = 0; k < n; ++k)
            sum += q[t - k];
        out[t] = sum / n;
    }
}

// Standard C++ for every compiler and processor; eight windows at a time in local arrays,
// which compilers vectorise where they can.
void smaPlain(const double *q, double *out, int count, int n)
{
    constexpr int Lanes = 8;
    int t = 0;
    for (; t + Lanes <= count; t += Lanes) {
        double acc[Lanes] = {};
        for (int k = 0; k < n; ++k) {
            // Lane l adds q[t + l - k]: with t = 8, k = 2 and l = 3 that is q[9], the third newest
            // value of the window ending at 11.
            const double *p = q + t - k;
            for (int l = 0; l < Lanes; ++l)
                acc[l] += p[l];
        }
        for (int l = 0; l < Lanes; ++l)
            out[t + l] = acc[l] / n;
    }
    smaTail(q, out, t, count, n);
}

#if VANTOREL_X86_KERNELS

using v4d = double __attribute__((vector_size(32)));

// Forced inline so that the loops are compiled for the instruction set of the calling function.
// The sum order within a lane is that of smaTail(); only the number of windows per pass differs.
template <int Lanes>
__attribute__((always_inline)) inline void smaBlock(const double *q, double *out, int t, int n)
{
    // Lanes windows ending at t .. t+Lanes-1, in groups of 4.
    constexpr int G = Lanes / 4;
    v4d acc[G];
    for (int g = 0; g < G; ++g)
        acc[g] = v4d{0, 0, 0, 0};
    for (int k = 0; k < n; ++k) {
        const double *p = q + t - k;
        for (int g = 0; g < G; ++g) {
            v4d v;
            // The windows start at arbitrary doubles, so memcpy does the load without assuming
            // 32-byte alignment.
            std::memcpy(&v, p + 4 * g, sizeof(v));
            acc[g] += v;
        }
    }
    const double d = double(n);
    const v4d div = v4d{d, d, d, d};
    for (int g = 0; g < G; ++g) {
        const v4d r = acc[g] / div;
        std::memcpy(out + t + 4 * g, &r, sizeof(r));
    }
}

// The target attribute allows these instructions here whatever the build flags are, so the
// function may run only after the processor has been checked, as smaOn() does.
__attribute__((target("avx2"))) void smaAvx2(const double *q, double *out, int count, int n)
{
    int t = 0;
    for (; t + 16 <= count; t += 16)
        smaBlock<16>(q, out, t, n);
    for (; t + 4 <= count; t += 4)
        smaBlock<4>(q, out, t, n);
    smaTail(q, out, t, count, n);
}

using v8d = double __attribute__((vector_size(64)));

// The same scheme as smaBlock() with eight windows per vector; Groups counts vectors, not windows,
// so 4 means 32 windows at once.
template <int Groups>
__attribute__((always_inline)) inline void smaBlock8(const double *q, double *out, int t, int n)
{
    v8d acc[Groups];
    for (int g = 0; g < Groups; ++g)
        acc[g] = v8d{0, 0, 0, 0, 0, 0, 0, 0};
    for (int k = 0; k < n; ++k) {
        const double *p = q + t - k;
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
        std::memcpy(out + t + 8 * g, &r, sizeof(r));
    }
}

__attribute__((target("avx512f"))) void smaAvx512(const double *q, double *out, int count, int n)
{
    int t = 0;
    // For 45 outputs this takes one block of 32, one of 8 and leaves 5 to smaTail().
    for (; t + 32 <= count; t += 32)
        smaBlock8<4>(q, out, t, n);
    for (; t + 8 <= count; t += 8)
        smaBlock8<1>(q, out, t, n);
    smaTail(q, out, t, count, n);
}

#endif

void smaOn(SimdPath path, const double *q, double *out, int count, int n)
{
#if VANTOREL_X86_KERNELS
    if (path == SimdPath::Avx512 && isSimdPathAvailable(path))
        return smaAvx512(q, out, count, n);
    if (path == SimdPath::Avx2 && isSimdPathAvailable(path))
        return smaAvx2(q, out, count, n);
#else
    (void)path;
#endif
    smaPlain(q, out, count, n);
}

// One exponential average in progress. Its seed must already stand in o[period], and o must have
// room for all bars.
struct Chain
{
    int period;
    double k;
    double *o;
};

// Up to four exponential averages stepped together: each recursion is one long dependency
// chain, and independent chains side by side keep the processor busy. Every value stays in a
// register from one bar to the next.
template <int C>
void runChains(const double *x, int s, const Chain *c)
{
    double prev[C];
    int start = 0;
    for (int j = 0; j < C; ++j)
        start = std::max(start, c[j].period + 1);
    start = std::min(start, s);
    // Chains with shorter periods first catch up alone. With periods 5 and 21 the joint loop
    // starts at 22, so the first chain runs through 6 to 21 here and the second has nothing to do.
    for (int j = 0; j < C; ++j) {
        double p = c[j].o[c[j].period];
        const double k = c[j].k;
        double *o = c[j].o;
        for (int i = c[j].period + 1; i < start; ++i) {
            p = MovingAverage::emaStep(x[i], p, k);
            o[i] = p;
        }
        prev[j] = p;
    }
    for (int i = start; i < s; ++i) {
        const double xi = x[i];
        for (int j = 0; j < C; ++j) {
            prev[j] = MovingAverage::emaStep(xi, prev[j], c[j].k);
            c[j].o[i] = prev[j];
        }
    }
}

} // namespace

void MovingAverage::smaSpan(const double *x, int origin, int from, int to, double *out) const
{
    smaSpan(x, origin, from, to, out, bestSimdPath());
}

void MovingAverage::smaSpan(const double *x, int origin, int from, int to, double *out, SimdPath path) const
{
    if (period < 1 || from >= to)
        return;
    // Shifts the pointer so that q[0] is the value at index from. With origin 100, from 120 and
    // period 9, q is x + 20 and the first window reads x[12] to x[20].
    smaOn(path, x + (from - origin), out, to - from, period);
}

void MovingAverage::smaInto(const QVector<double> &values, QVector<double> &out) const
{
    smaInto(values, out, bestSimdPath());
}

void MovingAverage::smaInto(const QVector<double> &values, QVector<double> &out, SimdPath path) const
{
    // Held apart from out: when both are one vector, out gets storage of its own.
    const QVector<double> in = values;
    const int s = in.size();
    const int n = period;
    // The first value sits at index n, so a period of 9 needs at least 10 values; with fewer the
    // result is empty, not zeros.
    if (s <= n || n < 1) {
        out.resize(0);
        return;
    }
    resizeForOverwrite(out, s);
    double *o = out.data();
    std::fill(o, o + n, 0.0);
    // The window at index n covers 1 to n, so the value at index 0 enters no average.
    smaSpan(in.constData(), 0, n, s, o + n, path);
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
    // Adds newest first like the kernels; another order could round differently and make the last
    // bar jump between a tick and a full run.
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

double MovingAverage::emaSeed(const double *x) const
{
    double seed = 0;
    // Reads x[0] to x[period - 1] unchecked, so the caller must have that many values.
    for (int i = 0; i < period; ++i)
        seed += x[i];
    return seed / period;
}

QVector<QVector<double>> MovingAverage::emaSet(const QVector<double> &values, const QVector<int> &periods)
{
    QVector<QVector<double>> out(periods.size());
    QVector<QVector<double> *> outs;
    // The pointers refer to elements of out, which must not be resized until emaSetInto() is done.
    for (QVector<double> &o : out)
        outs.append(&o);
    emaSetInto(values, periods, outs);
    return out;
}

void MovingAverage::emaSetInto(const QVector<double> &values, const QVector<int> &periods,
                               const QVector<QVector<double> *> &outs)
{
    // Keeps the input's storage alive and unchanged even if one of the outputs is the same vector.
    const QVector<double> in = values;
    const int s = in.size();
    const double *x = in.constData();
    std::vector<Chain> chains;
    for (int j = 0; j < periods.size(); ++j) {
        const int n = periods[j];
        QVector<double> &out = *outs[j];
        // A period too long for the data empties only its own output; the others are still
        // calculated.
        if (s <= n || n < 1) {
            out.resize(0);
            continue;
        }
        resizeForOverwrite(out, s);
        // The raw pointer is kept in the chain until the end, so each entry of outs must be a
        // different vector.
        double *o = out.data();
        std::fill(o, o + n, 0.0);
        o[n] = MovingAverage(n).emaSeed(x);
        // The factor for period 9 is 2 / 10 = 0.2.
        chains.push_back({n, 2.0 / (n + 1), o});
    }
    size_t done = 0;
    while (done < chains.size()) {
        const Chain *c = chains.data() + done;
        // The chain count is a template argument, hence the switch. Five chains run as a group of
        // four and then one alone.
        switch (std::min<size_t>(4, chains.size() - done)) {
        case 1: runChains<1>(x, s, c); done += 1; break;
        case 2: runChains<2>(x, s, c); done += 2; break;
        case 3: runChains<3>(x, s, c); done += 3; break;
        default: runChains<4>(x, s, c); done += 4; break;
        }
    }
}

#include "chart/MovingAverage.h"

#include "chart/ResizeForOverwrite.h"
#include "chart/SimdPath.h"

#include <algorithm>
#include <cmath>
#include <vector>

#if defined(__GNUC__) || defined(__clang__)
#define VANTOREL_INLINE __attribute__((always_inline)) inline
#else
#define VANTOREL_INLINE inline
#endif

namespace {

constexpr int kBlock = MovingAverage::SumBlock;

// Values by absolute index: value(k) is x[k - origin].
struct Values
{
    const double *x;
    int origin;
    double operator()(int k) const { return x[k - origin]; }
    const double *at(int k) const { return x + (k - origin); }
};

// The window ending at a, summed from its newest value back.
VANTOREL_INLINE double windowSum(const Values &v, int a, int n)
{
    double sum = 0;
    for (int k = 0; k < n; ++k)
        sum += v(a - k);
    return sum;
}

// The running sums of [a, e) one at a time, as they are defined: afresh at a and wherever the
// value leaving the window is not finite (a NaN or infinity would stay in the sum otherwise).
void sumsAsDefined(const Values &v, int a, int e, int n, double *o)
{
    double sum = windowSum(v, a, n);
    o[0] = sum;
    for (int j = a + 1; j < e; ++j) {
        const double leaving = v(j - n);
        if (std::isfinite(leaving))
            sum += v(j) - leaving;
        else
            sum = windowSum(v, j, n);
        o[j - a] = sum;
    }
}

// The sums and averages of [from, to) into out[i - from]. Segments between fixed starting points
// are independent, so four run side by side. A segment is first summed as if every value were
// finite: its last sum is then finite exactly when no NaN or infinity took part, and only then
// are its sums those of the definition; otherwise it is summed again one value at a time.
VANTOREL_INLINE void smaSpanBody(const Values &v, int from, int to, int n, double *out)
{
    const double divisor = n;
    int i = from;
    while (i < to) {
        int a[4] = {0, 0, 0, 0}, e[4] = {0, 0, 0, 0}, g = 0;
        while (g < 4 && i < to) {
            a[g] = i;
            e[g] = std::min(to, (i / kBlock + 1) * kBlock);
            i = e[g];
            ++g;
        }
        double sum[4] = {0, 0, 0, 0};
        double *o[4] = {nullptr, nullptr, nullptr, nullptr};
        bool even = g == 4;
        for (int l = 0; l < g; ++l) {
            o[l] = out + (a[l] - from);
            sum[l] = windowSum(v, a[l], n);
            o[l][0] = sum[l];
            const double *entering = v.at(a[l] + 1), *leaving = v.at(a[l] + 1 - n);
            double *d = o[l] + 1;
            const int len = e[l] - a[l] - 1;
            for (int t = 0; t < len; ++t)
                d[t] = entering[t] - leaving[t];
            even = even && e[l] - a[l] == e[0] - a[0];
        }
        if (even) {
            double s0 = sum[0], s1 = sum[1], s2 = sum[2], s3 = sum[3];
            double *o0 = o[0], *o1 = o[1], *o2 = o[2], *o3 = o[3];
            const int len = e[0] - a[0];
            for (int t = 1; t < len; ++t) {
                s0 += o0[t];
                o0[t] = s0;
                s1 += o1[t];
                o1[t] = s1;
                s2 += o2[t];
                o2[t] = s2;
                s3 += o3[t];
                o3[t] = s3;
            }
            sum[0] = s0;
            sum[1] = s1;
            sum[2] = s2;
            sum[3] = s3;
        } else {
            for (int l = 0; l < g; ++l) {
                double s = sum[l];
                double *p = o[l];
                const int len = e[l] - a[l];
                for (int t = 1; t < len; ++t) {
                    s += p[t];
                    p[t] = s;
                }
                sum[l] = s;
            }
        }
        for (int l = 0; l < g; ++l)
            if (!std::isfinite(sum[l]))
                sumsAsDefined(v, a[l], e[l], n, o[l]);
        double *q = o[0];
        const int count = e[g - 1] - a[0];
        for (int t = 0; t < count; ++t)
            q[t] /= divisor;
    }
}

void smaSpanPlain(const Values &v, int from, int to, int n, double *out)
{
    smaSpanBody(v, from, to, n, out);
}

#if VANTOREL_X86_KERNELS
__attribute__((target("avx2"))) void smaSpanAvx2(const Values &v, int from, int to, int n, double *out)
{
    smaSpanBody(v, from, to, n, out);
}

__attribute__((target("avx512f"))) void smaSpanAvx512(const Values &v, int from, int to, int n, double *out)
{
    smaSpanBody(v, from, to, n, out);
}
#endif

void smaSpanOn(SimdPath path, const Values &v, int from, int to, int n, double *out)
{
#if VANTOREL_X86_KERNELS
    if (path == SimdPath::Avx512 && isSimdPathAvailable(path))
        return smaSpanAvx512(v, from, to, n, out);
    if (path == SimdPath::Avx2 && isSimdPathAvailable(path))
        return smaSpanAvx2(v, from, to, n, out);
#else
    (void)path;
#endif
    smaSpanPlain(v, from, to, n, out);
}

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
    for (int j = 0; j < C; ++j) {
        double p = c[j].o[c[j].period];
        const double k = c[j].k;
        double *o = c[j].o;
        for (int i = c[j].period + 1; i < start; ++i) {
            p = (x[i] - p) * k + p;
            o[i] = p;
        }
        prev[j] = p;
    }
    for (int i = start; i < s; ++i) {
        const double xi = x[i];
        for (int j = 0; j < C; ++j) {
            prev[j] = (xi - prev[j]) * c[j].k + prev[j];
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
    smaSpanOn(path, Values{x, origin}, from, to, period, out);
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
    if (s <= n || n < 1) {
        out.resize(0);
        return;
    }
    resizeForOverwrite(out, s);
    double *o = out.data();
    std::fill(o, o + n, 0.0);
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
    const Values v{values.constData(), 0};
    const int n = period;
    int a = std::max(n, (i / kBlock) * kBlock);
    for (int j = i; j > a; --j)
        if (!std::isfinite(v(j - n))) {
            a = j;
            break;
        }
    double sum = windowSum(v, a, n);
    for (int j = a + 1; j <= i; ++j)
        sum += v(j) - v(j - n);
    return sum / n;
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

double MovingAverage::emaSeed(const double *x) const
{
    double seed = 0;
    for (int i = 0; i < period; ++i)
        seed += x[i];
    return seed / period;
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
    const QVector<double> in = values;
    const int s = in.size();
    const double *x = in.constData();
    std::vector<Chain> chains;
    for (int j = 0; j < periods.size(); ++j) {
        const int n = periods[j];
        QVector<double> &out = *outs[j];
        if (s <= n || n < 1) {
            out.resize(0);
            continue;
        }
        resizeForOverwrite(out, s);
        double *o = out.data();
        std::fill(o, o + n, 0.0);
        o[n] = MovingAverage(n).emaSeed(x);
        chains.push_back({n, 2.0 / (n + 1), o});
    }
    size_t done = 0;
    while (done < chains.size()) {
        const Chain *c = chains.data() + done;
        switch (std::min<size_t>(4, chains.size() - done)) {
        case 1: runChains<1>(x, s, c); done += 1; break;
        case 2: runChains<2>(x, s, c); done += 2; break;
        case 3: runChains<3>(x, s, c); done += 3; break;
        default: runChains<4>(x, s, c); done += 4; break;
        }
    }
}

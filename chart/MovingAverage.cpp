#include "chart/MovingAverage.h"

#include <algorithm>
#include <cstring>

namespace {

// Windows of consecutive indexes are independent: sum several at once, lane by lane, each in
// the order x[i], x[i-1], ..., x[i-n+1]. The rounding is exactly that of one window at a time.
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
    for (; i < s; ++i) {
        double sum = 0;
        for (int k = 0; k < n; ++k)
            sum += x[i - k];
        out[i] = sum / n;
    }
}

void smaGeneric(const double *x, double *out, int from, int s, int n)
{
    int i = from;
    for (; i + 8 <= s; i += 8)
        smaBlock<8>(x, out, i, n);
    for (; i < s; ++i) {
        double sum = 0;
        for (int k = 0; k < n; ++k)
            sum += x[i - k];
        out[i] = sum / n;
    }
}

bool hasAvx2()
{
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}

} // namespace

QVector<double> MovingAverage::sma(QVector<double> values) const
{
    const int s = values.size();
    const int n = period;
    if (s <= n || n < 1)
        return QVector<double>();
    QVector<double> out(s, 0.0);
    if (hasAvx2())
        smaAvx2(values.constData(), out.data(), n, s, n);
    else
        smaGeneric(values.constData(), out.data(), n, s, n);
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

QVector<double> MovingAverage::ema(QVector<double> values) const
{
    const int s = values.size();
    const int n = period;
    if (s <= n || n < 1)
        return QVector<double>();
    const double *x = values.constData();
    double seed = 0;
    for (int i = 0; i < n; ++i)
        seed += x[i];
    seed /= n;
    QVector<double> out(s, 0.0);
    double *o = out.data();
    o[n] = seed;
    const double k = 2.0 / (n + 1);
    for (int i = n + 1; i < s; ++i)
        o[i] = (x[i] - o[i - 1]) * k + o[i - 1];
    return out;
}

double MovingAverage::emaNext(double value, double previous) const
{
    const double k = 2.0 / (period + 1);
    return (value - previous) * k + previous;
}

QVector<QVector<double>> MovingAverage::emaSet(const QVector<double> &values, const QVector<int> &periods)
{
    const int m = periods.size();
    QVector<QVector<double>> out(m);
    const int s = values.size();
    const double *x = values.constData();
    QVector<double *> o(m);
    QVector<double> k(m);
    QVector<int> active;
    int first = s;
    for (int j = 0; j < m; ++j) {
        const int n = periods[j];
        if (s <= n || n < 1)
            continue;
        double seed = 0;
        for (int i = 0; i < n; ++i)
            seed += x[i];
        seed /= n;
        out[j] = QVector<double>(s, 0.0);
        o[j] = out[j].data();
        o[j][n] = seed;
        k[j] = 2.0 / (n + 1);
        active.append(j);
        first = std::min(first, n + 1);
    }
    // The chains are independent: stepping them together keeps the processor busy.
    const int count = active.size();
    for (int i = first; i < s; ++i) {
        const double xi = x[i];
        for (int a = 0; a < count; ++a) {
            const int j = active[a];
            if (i > periods[j]) {
                double *oj = o[j];
                oj[i] = (xi - oj[i - 1]) * k[j] + oj[i - 1];
            }
        }
    }
    return out;
}

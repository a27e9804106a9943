/*
 * Converts between bar indices and bar times over one ascending series. Inside the series both
 * directions read the times themselves; outside it both step by the same gap, so an extrapolated
 * index and its time agree. The functions on a candle set answer a null set with a fixed value and
 * otherwise pass its time column on.
 */
#include "chart/BarTime.h"

#include "chart/CandleColumns.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Bars needed to extrapolate beyond the series: the second and third spacings.
constexpr int kBarsToExtrapolate = 4;

double extrapolationGap(const QVector<double> &times)
{
    // Needs four times, which both callers check first. Times 0, 60, 120, 300 give max(60, 180) =
    // 180.
    return std::max(times[2] - times[1], times[3] - times[2]);
}

} // namespace

double barTimeAt(const QVector<double> &times, int index)
{
    const int n = times.size();
    if (index >= 0 && index <= n - 1)
        return times[index];
    if (n < kBarsToExtrapolate)
        return 0;
    const double gap = extrapolationGap(times);
    // Indices inside the series have returned, so 1 or more means past the last bar. With the
    // times 0, 60, 120, 300, index 5 gives 300 + 2 * 180 = 660.
    if (index >= 1)
        return times[n - 1] + double(index - (n - 1)) * gap;
    return times[0] + double(index) * gap;
}

double barTimeAt(const TACandles *candles, int index)
{
    if (!candles)
        return 0;
    return barTimeAt(candleTimes(*candles), index);
}

bool barIndexOf(const QVector<double> &times, double time, bool extrapolate, int *index)
{
    const int n = times.size();
    if (n < 2 || std::isnan(time))
        return false;
    if (time >= times[0]) {
        // A time between two bars resolves to the later one: in 0, 60, 120 the time 61 gives index
        // 2.
        const auto it = std::lower_bound(times.constBegin(), times.constEnd(), time);
        if (it != times.constEnd()) {
            *index = int(it - times.constBegin());
            return true;
        }
    }
    if (!extrapolate || n < kBarsToExtrapolate || !std::isfinite(time))
        return false;
    const double gap = extrapolationGap(times);
    // Repeated times leave no spacing to extrapolate with.
    if (!(gap > 0) || !std::isfinite(gap))
        return false;
    if (time < times[0]) {
        *index = roundHalfUpClamped((time - times[0]) / gap);
        return true;
    }
    // The step count may already be clamped to the highest int, so the room left is tested before
    // n - 1 is added.
    const int steps = roundHalfUpClamped((time - times[n - 1]) / gap);
    *index = steps > std::numeric_limits<int>::max() - (n - 1) ? std::numeric_limits<int>::max() : (n - 1) + steps;
    return true;
}

int barIndexOf(const QVector<double> &times, double time, bool extrapolate)
{
    int index = -1;
    return barIndexOf(times, time, extrapolate, &index) ? index : -1;
}

QSharedPointer<TACandles> makeEmptyCandles()
{
    return QSharedPointer<TACandles>::create();
}

bool candlesContainTime(const QSharedPointer<TACandles> &candles, double time)
{
    if (!candles)
        return false;
    const QVector<double> &t = candleTimes(*candles);
    if (t.isEmpty())
        return false;
    return t.first() <= time && time <= t.last();
}

double candleTimeAt(const QSharedPointer<TACandles> &candles, int index)
{
    return candles ? barTimeAt(candleTimes(*candles), index) : 0.0;
}

int candleIndexOf(const QSharedPointer<TACandles> &candles, double time, bool extrapolate)
{
    return candles ? barIndexOf(candleTimes(*candles), time, extrapolate) : -1;
}

int candleCount(const QSharedPointer<TACandles> &candles)
{
    return candles ? candleOpens(*candles).size() : 0;
}

int truncateClamped(double v)
{
    // Clamped into the int range before the cast, which is undefined outside it.
    const double lo = double(std::numeric_limits<int>::min());
    const double hi = double(std::numeric_limits<int>::max());
    // Both tests are negated so that NaN, which fails every comparison, returns here instead of
    // reaching the cast.
    if (!(v > lo))
        return std::numeric_limits<int>::min();
    if (!(v < hi))
        return std::numeric_limits<int>::max();
    return int(v);
}

int roundHalfUpClamped(double v)
{
    // Halves go up on both sides of zero: 2.5 gives 3 and -2.5 gives -2.
    return truncateClamped(std::floor(v + 0.5));
}

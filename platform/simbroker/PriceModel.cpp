/*
 * Generates a repeatable price path for one instrument and walks through it in time. Each random
 * number is a hash of seed, instrument name, kind and time index, so the model keeps no generator
 * state and moments can be evaluated in any order. Day starts come first, then day bars, hours,
 * minutes and the path inside a minute, each level fitted into the bar above it. The cursor drives
 * that chain from a UTC time, keeps the latest levels in caches, and folds finished pieces with a
 * running one into partial bars.
 */
#include "platform/simbroker/PriceModel.h"

#include "platform/simbroker/MarketCalendar.h"

#include <algorithm>
#include <cmath>

namespace simbroker {

namespace {

// A power of two, so that ten halvings in dayStartLog take a block down to single days with a
// whole day as every midpoint.
constexpr qint64 kAnchorBlockDays = 1024;
// Anchors stay within this log distance (one sigma) of the base price, so that decades of
// history keep volatile instruments in a believable range.
constexpr double kMaxAnchorSigma = 0.35;
constexpr double kPi = 3.14159265358979323846;

// The kind separates the random streams that share a time index. The numeric values enter the
// hash, so inserting or reordering entries changes the generated prices.
enum Kind : quint64 {
    KindAnchor = 1, KindBridge, KindDayHigh, KindDayLow, KindHourPath, KindHourHigh, KindHourLow,
    KindMinutePath, KindMinuteHigh, KindMinuteLow, KindMinuteShape1, KindMinuteShape2, KindMinuteShape3,
    KindNoise, KindHourVolume, KindMinuteVolume, KindDayVolume
};

// The SplitMix64 step. Each operation can be inverted, so different inputs always give different
// outputs.
inline quint64 mix(quint64 z)
{
    z += 0x9e3779b97f4a7c15ULL;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

inline double toUnit(quint64 h)
{
    // (0, 1): never exactly 0 or 1, so logs stay finite.
    return (double(h >> 11) + 0.5) * (1.0 / 9007199254740992.0);
}

quint64 nameHash(const QByteArray &name)
{
    // Folds in one byte at a time in the FNV-1a manner, so the order of the letters counts. The
    // cast through uchar gives bytes above 127 the same value whether or not char is signed.
    quint64 h = 1469598103934665603ULL;
    for (char c : name) {
        h ^= quint64(uchar(c));
        h *= 1099511628211ULL;
    }
    return h;
}

// Largest value of a Brownian bridge from a to b with total variance v, drawn with u in (0, 1).
inline double bridgeMax(double a, double b, double v, double u)
{
    // The maximum exceeds m with probability exp(-2(m-a)(m-b)/v); setting this equal to u and
    // solving for m gives the formula. With a = b = 0, v = 1 and u = exp(-2) the result is 1.
    // Since log(u) is not positive, the root is at least |d| and the result never falls below
    // either end.
    const double d = b - a;
    return 0.5 * (a + b + std::sqrt(d * d - 2.0 * v * std::log(u)));
}

inline double bridgeMin(double a, double b, double v, double u)
{
    const double d = b - a;
    return 0.5 * (a + b - std::sqrt(d * d - 2.0 * v * std::log(u)));
}

// Monotone map that keeps [lo, hi] of the parent's open/close fixed and stretches the children's
// extremes (childMax, childMin) onto the parent's high and low.
struct Stretch
{
    double a, b, childMin, childMax, low, high;
    double up, down;

    Stretch(const LogBar &parent, double cMin, double cMax)
        : a(std::min(parent.o, parent.c)), b(std::max(parent.o, parent.c)), childMin(cMin), childMax(cMax),
          low(parent.l), high(parent.h)
    {
        // Slope that maps the range from b to childMax onto the range from b to the parent's high.
        // With b = 1, childMax = 3 and high = 2 it is 0.5, so x = 2 becomes 1.5. It is 0 when no
        // child rises above b, which also avoids a division by zero.
        up = childMax > b ? (high - b) / (childMax - b) : 0.0;
        down = childMin < a ? (a - low) / (a - childMin) : 0.0;
    }

    double operator()(double x) const
    {
        if (x >= a && x <= b)
            return x;
        if (x > b) {
            // Returns the limit itself instead of computing it, so that the extreme child meets
            // the parent's high without a rounding error.
            if (x >= childMax)
                return high;
            return std::min(high, b + (x - b) * up);
        }
        if (x <= childMin)
            return low;
        return std::max(low, a - (a - x) * down);
    }
};

// Height factor, at boundary j, of a triangle that is 1 at `peak` and 0 at `left` and `right`.
double triangle(int j, int left, int peak, int right)
{
    // Past this test one of the two divisors below is always positive, even when the peak
    // coincides with left or right.
    if (j <= left || j >= right)
        return 0.0;
    if (j <= peak)
        return double(j - left) / double(peak - left);
    return double(right - j) / double(right - peak);
}

// Lifts (or lowers) the children's path by a triangular bump of `delta` at boundary `peak`.
// Each child moves with its two boundaries, its extremes with the larger or smaller of them,
// so every child stays a valid bar and neighbours stay joined.
void bump(LogBar *children, int count, int left, int peak, int right, double delta)
{
    for (int k = 0; k < count; ++k) {
        // Boundary k is the open of child k and boundary k + 1 its close. With left 0, peak 2 and
        // right 4, child 1 gets half of delta at its open and all of it at its close.
        const double so = delta * triangle(k, left, peak, right);
        const double sc = delta * triangle(k + 1, left, peak, right);
        if (so == 0.0 && sc == 0.0)
            continue;
        children[k].o += so;
        children[k].c += sc;
        children[k].h += std::max(so, sc);
        children[k].l += std::min(so, sc);
    }
}

} // namespace

PriceModel::PriceModel(const SimInstrument &instrument, quint64 seed, double referenceOle)
    : m_instrument(instrument)
{
    m_salt = mix(mix(seed) ^ nameHash(instrument.name));
    // Trading day of the reference date's noon.
    m_referenceDay = qint64(std::floor(referenceOle)) - 25569 + 1;
    m_logBase = std::log(instrument.basePrice);
    // Volatility is yearly and shrinks with the square root of time: 0.1 a year is about 0.0052 a
    // day. Calendar days are counted, so weekend days carry variance as well.
    const double sigmaDay = instrument.volatility / std::sqrt(365.25);
    m_dayVariance = sigmaDay * sigmaDay;
    // Independent anchors whose difference has the variance of a walk over one block.
    m_anchorSigma = std::min(kMaxAnchorSigma, sigmaDay * std::sqrt(double(kAnchorBlockDays) / 2.0));
    m_scale = std::pow(10.0, instrument.digits);
    // The spread is put on the price grid here: 1.2 points of 0.0001 with five digits become
    // 0.00012.
    m_spread = std::round(instrument.spread * instrument.pointSize * m_scale) / m_scale;
}

double PriceModel::bidPrice(double logPrice) const
{
    return std::round(std::exp(logPrice) * m_scale) / m_scale;
}

double PriceModel::askPrice(double bid) const
{
    return std::round((bid + m_spread) * m_scale) / m_scale;
}

double PriceModel::uniform(quint64 kind, qint64 index) const
{
    // Depends on nothing but salt, kind and index, so a draw can be repeated at any time. Negative
    // indices, from times before the epoch, wrap to distinct unsigned values.
    return toUnit(mix(m_salt ^ mix(kind * 0x100000001b3ULL ^ mix(quint64(index)))));
}

double PriceModel::normal(quint64 kind, qint64 index) const
{
    // Box-Muller transform; the second uniform comes from hashing the first hash again. The first
    // one equals what uniform() returns for the same kind and index, so a kind should serve only
    // one of the two functions or the draws become correlated.
    const quint64 h = mix(m_salt ^ mix(kind * 0x100000001b3ULL ^ mix(quint64(index))));
    const double u1 = toUnit(h);
    const double u2 = toUnit(mix(h));
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * kPi * u2);
}

double PriceModel::anchor(qint64 block) const
{
    // Block 0 begins on the reference day, which pins that day's opening price to the configured
    // base price.
    if (block == 0)
        return m_logBase;
    // The cut at 2.5 sigma, with sigma capped at 0.35, keeps anchors within 0.875 of the base in
    // log terms, a factor of about 2.4 either way.
    const double n = std::max(-2.5, std::min(2.5, normal(KindAnchor, block)));
    return m_logBase + m_anchorSigma * n;
}

double PriceModel::dayStartLog(qint64 day, QHash<qint64, double> *cache) const
{
    if (cache) {
        auto it = cache->constFind(day);
        if (it != cache->constEnd())
            return it.value();
    }
    const qint64 rel = day - m_referenceDay;
    // Rounding down is needed for days before the reference day: rel = -1 belongs to block -1,
    // which spans -1024 to 0.
    const qint64 block = MarketCalendar::floorDiv(rel, kAnchorBlockDays);
    qint64 lo = block * kAnchorBlockDays;
    qint64 hi = lo + kAnchorBlockDays;
    double xlo = anchor(block);
    double xhi = anchor(block + 1);
    if (rel == lo)
        return xlo;
    while (hi - lo > 1) {
        // Every inner day of a block is the midpoint of exactly one interval, so its value is the
        // same whichever day was asked for. For rel = 768 the search visits 512, then 768, and
        // stops.
        const qint64 mid = lo + (hi - lo) / 2;
        double xmid;
        bool known = false;
        if (cache) {
            auto it = cache->constFind(mid + m_referenceDay);
            if (it != cache->constEnd()) {
                xmid = it.value();
                known = true;
            }
        }
        if (!known) {
            // Brownian bridge midpoint: the mean of both ends plus noise with a quarter of the
            // interval's variance. The first split of 1024 days thus has the variance of 256 days.
            // The stored values depend on this model's salt, so a cache must not be shared between
            // models.
            xmid = 0.5 * (xlo + xhi) + std::sqrt(m_dayVariance * double(hi - lo) / 4.0) * normal(KindBridge, mid);
            if (cache)
                cache->insert(mid + m_referenceDay, xmid);
        }
        if (rel == mid)
            return xmid;
        if (rel < mid) {
            hi = mid;
            xhi = xmid;
        } else {
            lo = mid;
            xlo = xmid;
        }
    }
    return rel == lo ? xlo : xhi;
}

LogBar PriceModel::dayBar(qint64 day) const
{
    // The next day's start serves as this day's close, which joins neighbouring days without a
    // gap.
    return dayBar(day, dayStartLog(day), dayStartLog(day + 1));
}

LogBar PriceModel::dayBar(qint64 day, double openLog, double closeLog) const
{
    LogBar b;
    b.o = openLog;
    b.c = closeLog;
    const qint64 start = MarketCalendar::tradingDayStart(day);
    // Measured rather than assumed, because a day with a daylight saving change has 23 or 25
    // hours. The count scales both the variance and the ticks; 24 hours give between 30240 and
    // 87840 ticks.
    const int hours = int((MarketCalendar::tradingDayEnd(day) - start) / MarketCalendar::MsPerHour);
    const double v = m_dayVariance * hours / 24.0;
    b.h = bridgeMax(b.o, b.c, v, uniform(KindDayHigh, day));
    b.l = bridgeMin(b.o, b.c, v, uniform(KindDayLow, day));
    // Tick counts are made top-down like the prices: the day's total is split over its hours
    // and each hour's over its minutes, every minute getting at least one tick.
    b.v = hours * 60 + int(hours * 2400.0 * (0.5 + uniform(KindDayVolume, day)));
    return b;
}

void PriceModel::subdivide(const LogBar &parent, double variancePerChild, qint64 firstChildIndex, int count,
                           quint64 kindBoundary, quint64 kindHigh, quint64 kindLow, LogBar *children) const
{
    double prev = parent.o;
    for (int k = 0; k < count; ++k) {
        const qint64 index = firstChildIndex + k;
        double next;
        if (k == count - 1) {
            next = parent.c;
        } else {
            // Bridge step towards the parent's close: the mean covers 1/remaining of the way left
            // and the variance shrinks as the end nears. The first of four children goes a quarter
            // of the way with 3/4 of a child's variance. The last child takes the close itself.
            const int remaining = count - k;
            next = prev + (parent.c - prev) / remaining
                   + std::sqrt(variancePerChild * double(remaining - 1) / remaining) * normal(kindBoundary, index);
        }
        LogBar &child = children[k];
        child.o = prev;
        child.c = next;
        child.h = bridgeMax(prev, next, variancePerChild, uniform(kindHigh, index));
        child.l = bridgeMin(prev, next, variancePerChild, uniform(kindLow, index));
        prev = next;
    }
    // The children's own extremes rarely meet the parent's. Bend the path towards the parent's
    // high and low first (a bump spreads the difference over many children), then stretch the
    // small rest exactly; stretching alone would blow single children up into spikes.
    if (count >= 2) {
        int kHigh = 0;
        for (int k = 1; k < count; ++k)
            if (children[k].h > children[kHigh].h)
                kHigh = k;
        // The peak must be an inner boundary, because the bump is 0 at both ends and so leaves the
        // parent's open and close in place. It is the highest child's close, or its open if that
        // child is the last.
        const int pHigh = kHigh + 1 < count ? kHigh + 1 : kHigh;
        bump(children, count, 0, pHigh, count, parent.h - children[kHigh].h);
        // Searched only now, since the first bump has moved the lows too.
        int kLow = 0;
        for (int k = 1; k < count; ++k)
            if (children[k].l < children[kLow].l)
                kLow = k;
        // The low needs an inner boundary other than the high's, or the two bumps would work
        // against each other. With pHigh = 6 and kLow = 5 the close is taken, so the open,
        // boundary 5, is used. If neither fits, pLow stays -1 and the stretch does all the work.
        int pLow = -1;
        if (kLow + 1 < count && kLow + 1 != pHigh)
            pLow = kLow + 1;
        else if (kLow > 0 && kLow != pHigh)
            pLow = kLow;
        if (pLow > 0) {
            // The second bump stays on one side of pHigh and is 0 there, so the boundary just
            // raised keeps its place.
            const int left = pHigh < pLow ? pHigh : 0;
            const int right = pHigh > pLow ? pHigh : count;
            bump(children, count, left, pLow, right, parent.l - children[kLow].l);
        }
    }
    double childMax = std::max(parent.o, parent.c);
    double childMin = std::min(parent.o, parent.c);
    for (int k = 0; k < count; ++k) {
        childMax = std::max(childMax, children[k].h);
        childMin = std::min(childMin, children[k].l);
    }
    const Stretch f(parent, childMin, childMax);
    for (int k = 0; k < count; ++k) {
        LogBar &child = children[k];
        // The previous child's close has already been mapped, so neighbours stay joined; this
        // relies on going upwards. The map is monotone, hence highs and lows still enclose the
        // open and close.
        child.o = k == 0 ? parent.o : children[k - 1].c;
        child.c = k == count - 1 ? parent.c : f(child.c);
        child.h = f(child.h);
        child.l = f(child.l);
    }
}

void PriceModel::hoursOfDay(qint64 day, const LogBar &dayBar, QVector<LogBar> *hours) const
{
    const qint64 start = MarketCalendar::tradingDayStart(day);
    const int count = int((MarketCalendar::tradingDayEnd(day) - start) / MarketCalendar::MsPerHour);
    hours->resize(count);
    // Hours are numbered from the epoch, which gives every hour draws of its own across all days.
    const qint64 firstHour = start / MarketCalendar::MsPerHour;
    subdivide(dayBar, m_dayVariance / 24.0, firstHour, count, KindHourPath, KindHourHigh, KindHourLow,
              hours->data());
    // Busier in the European and American hours.
    double weights[32];
    double total = 0;
    const int n = std::min(count, 32);
    for (int k = 0; k < n; ++k) {
        // The double remainder keeps the hour within 0 to 23 when firstHour is negative.
        const int utcHour = int((((firstHour + k) % 24) + 24) % 24);
        const double activity = (utcHour >= 7 && utcHour < 17) ? 1.6 : (utcHour >= 22 || utcHour < 6) ? 0.6 : 1.0;
        weights[k] = activity * (0.5 + uniform(KindHourVolume, firstHour + k));
        total += weights[k];
    }
    // Each hour first gets 60 ticks, which minutesOfHour needs to give every minute one; only the
    // rest is shared by weight.
    const int spare = std::max(0, dayBar.v - 60 * count);
    double cumulative = 0;
    int given = 0;
    for (int k = 0; k < n; ++k) {
        cumulative += weights[k];
        // Rounding the running total instead of each share loses no tick: 10 spare ticks over
        // three equal weights give 3, 3 and 4.
        const int upTo = k == n - 1 ? spare : int(std::floor(spare * cumulative / total));
        (*hours)[k].v = 60 + (upTo - given);
        given = upTo;
    }
}

void PriceModel::minutesOfHour(qint64 hourStartMs, const LogBar &hourBar, LogBar *minutes) const
{
    // The caller's array must hold 60 bars. Minutes are numbered from the epoch like the hours.
    const qint64 firstMinute = hourStartMs / MarketCalendar::MsPerMinute;
    subdivide(hourBar, m_dayVariance / 1440.0, firstMinute, 60, KindMinutePath, KindMinuteHigh, KindMinuteLow,
              minutes);
    // Split the hour's volume over its minutes, at least one tick each.
    double weights[60];
    double total = 0;
    for (int k = 0; k < 60; ++k) {
        weights[k] = 0.25 + uniform(KindMinuteVolume, firstMinute + k);
        total += weights[k];
    }
    const int spare = std::max(0, hourBar.v - 60);
    double cumulative = 0;
    int given = 0;
    for (int k = 0; k < 60; ++k) {
        cumulative += weights[k];
        const int upTo = k == 59 ? spare : int(std::floor(spare * cumulative / total));
        minutes[k].v = 1 + (upTo - given);
        given = upTo;
    }
}

double PriceModel::insideMinute(const LogBar &m, qint64 minuteStartMs, qint64 offsetMs, double *high,
                                double *low) const
{
    // Six vertices: the open, four inside the minute (two of them the high and the low, two
    // in between) and the close. Each leg between vertices is monotone, moving at a varying
    // speed, so the extremes up to any instant are the vertices passed and the price itself.
    const qint64 index = minuteStartMs / MarketCalendar::MsPerMinute;
    double xs[6];
    double ys[6];
    xs[0] = 0.0;
    xs[5] = 1.0;
    double t[4];
    for (int k = 0; k < 4; ++k)
        t[k] = 0.04 + 0.92 * uniform(KindMinuteShape1, index * 8 + k);
    std::sort(t, t + 4);
    // Vertices lie at least 0.01 apart, so no leg has zero length in the division below. Even four
    // draws at 0.96 spread out to 0.96, 0.97, 0.98 and 0.99.
    for (int k = 0; k < 4; ++k)
        xs[k + 1] = std::min(0.99, std::max(xs[k] + 0.01, t[k]));
    const int a = int(uniform(KindMinuteShape2, index) * 4.0) & 3;
    // Adds 1, 2 or 3 modulo 4, so b always differs from a and the high and low get separate
    // vertices.
    const int b = (a + 1 + (int(uniform(KindMinuteShape2, index + 0x5bd1e995) * 3.0) % 3)) & 3;
    const int first = std::min(a, b), second = std::max(a, b);
    // A falling minute reaches its high first in about 70% of cases, any other in about 30%.
    const bool highFirst = uniform(KindMinuteShape3, index) < (m.c < m.o ? 0.7 : 0.3);
    ys[0] = m.o;
    ys[5] = m.c;
    for (int k = 0; k < 4; ++k) {
        double y;
        if (k == first)
            y = highFirst ? m.h : m.l;
        else if (k == second)
            y = highFirst ? m.l : m.h;
        else
            y = m.o + (m.c - m.o) * xs[k + 1] + (m.h - m.l) * 0.3 * (2.0 * uniform(KindMinuteShape1, index * 8 + 4 + k) - 1.0);
        ys[k + 1] = std::max(m.l, std::min(m.h, y));
    }
    const double u = std::max(0.0, std::min(1.0, double(offsetMs) / double(MarketCalendar::MsPerMinute)));
    int seg = 0;
    while (seg < 4 && u >= xs[seg + 1])
        ++seg;
    const double s = std::max(0.0, std::min(1.0, (u - xs[seg]) / (xs[seg + 1] - xs[seg])));
    // Monotone easing from 0 to 1 with random speed over eight steps.
    double w[8];
    double total = 0;
    for (int j = 0; j < 8; ++j) {
        // Eight positive weights per leg set the speed of its eight steps. Five legs use offsets 0
        // to 39 of the 64 reserved per minute, so minutes do not share draws.
        w[j] = -std::log(uniform(KindNoise, index * 64 + seg * 8 + j));
        total += w[j];
    }
    // At s = 0.3 the position is 2.4: two whole weights plus 0.4 of the third, divided by the
    // total.
    const double pos = s * 8.0;
    const int j = std::min(7, int(pos));
    double cumulative = 0;
    for (int i = 0; i < j; ++i)
        cumulative += w[i];
    cumulative += (pos - j) * w[j];
    const double phi = s >= 1.0 ? 1.0 : cumulative / total;
    const double y = ys[seg] + (ys[seg + 1] - ys[seg]) * phi;
    // At offset 60000 all inner vertices have been passed and the price is the close, so the
    // results equal the minute's own high and low.
    if (high || low) {
        double hi = std::max(m.o, y), lo = std::min(m.o, y);
        for (int k = 1; k <= seg; ++k) {
            hi = std::max(hi, ys[k]);
            lo = std::min(lo, ys[k]);
        }
        if (high)
            *high = hi;
        if (low)
            *low = lo;
    }
    return y;
}

// ---------------------------------------------------------------------------------------------

PriceCursor::PriceCursor(const PriceModel *model, bool alwaysOpen) : m_model(model), m_alwaysOpen(alwaysOpen)
{
    // The cursor only borrows the model, which must outlive it.
    m_days.reserve(64);
    m_dayStarts.reserve(128);
}

bool PriceCursor::dayHasQuotes(qint64 day) const
{
    return m_alwaysOpen || !MarketCalendar::isWeekendDay(day);
}

const LogBar &PriceCursor::day(qint64 day)
{
    auto it = m_days.find(day);
    if (it == m_days.end()) {
        // Emptying the cache costs only time, since the model yields the same bars again. It does
        // end the life of references returned earlier, so use a returned bar before asking for
        // another day.
        if (m_days.size() > 4096)
            m_days.clear();
        it = m_days.insert(day, m_model->dayBar(day, dayStart(day), dayStart(day + 1)));
    }
    return it.value();
}

double PriceCursor::dayStart(qint64 day)
{
    if (m_dayStarts.size() > 65536)
        m_dayStarts.clear();
    return m_model->dayStartLog(day, &m_dayStarts);
}

const LogBar &PriceCursor::hour(qint64 hourStartMs)
{
    const qint64 d = MarketCalendar::tradingDay(hourStartMs);
    // Only one day's hours are kept. Asking for an hour of another day overwrites the bars that
    // earlier references point to.
    if (d != m_hoursDay) {
        m_model->hoursOfDay(d, day(d), &m_hours);
        m_hoursDay = d;
        m_hoursStart = MarketCalendar::tradingDayStart(d);
    }
    const int k = int((hourStartMs - m_hoursStart) / MarketCalendar::MsPerHour);
    return m_hours.at(std::max(0, std::min(m_hours.size() - 1, k)));
}

const LogBar &PriceCursor::minute(qint64 minuteStartMs)
{
    const qint64 hourStart = MarketCalendar::floorDiv(minuteStartMs, MarketCalendar::MsPerHour) * MarketCalendar::MsPerHour;
    // One hour's minutes are held at a time, so walking in time order builds each hour once, while
    // jumping back and forth rebuilds it.
    if (hourStart != m_minutesHour) {
        const LogBar h = hour(hourStart);
        m_model->minutesOfHour(hourStart, h, m_minutes);
        m_minutesHour = hourStart;
    }
    return m_minutes[(minuteStartMs - hourStart) / MarketCalendar::MsPerMinute];
}

double PriceCursor::modelLogAt(qint64 ms)
{
    const qint64 minuteStart = MarketCalendar::floorDiv(ms, MarketCalendar::MsPerMinute) * MarketCalendar::MsPerMinute;
    const LogBar &m = minute(minuteStart);
    return m_model->insideMinute(m, minuteStart, ms - minuteStart);
}

double PriceCursor::quoteLogAt(qint64 ms)
{
    if (!m_alwaysOpen) {
        qint64 d = MarketCalendar::tradingDay(ms);
        if (MarketCalendar::isWeekendDay(d)) {
            while (MarketCalendar::isWeekendDay(d))
                --d;
            // Saturday and Sunday step back to Friday's close. The model moves on underneath, so
            // Monday can open at a different price.
            return day(d).c;
        }
    }
    return modelLogAt(ms);
}

LogBar PriceCursor::partialMinute(qint64 ms)
{
    const qint64 minuteStart = MarketCalendar::floorDiv(ms, MarketCalendar::MsPerMinute) * MarketCalendar::MsPerMinute;
    const LogBar m = minute(minuteStart);
    LogBar b;
    b.o = m.o;
    b.c = m_model->insideMinute(m, minuteStart, ms - minuteStart, &b.h, &b.l);
    const double u = double(ms - minuteStart) / double(MarketCalendar::MsPerMinute);
    // Ticks grow with elapsed time and start at one: a minute of 50 ticks shows 13 after 15
    // seconds.
    b.v = std::max(1, std::min(m.v, int(std::ceil(m.v * u))));
    return b;
}

LogBar PriceCursor::partialHour(qint64 ms)
{
    const qint64 hourStart = MarketCalendar::floorDiv(ms, MarketCalendar::MsPerHour) * MarketCalendar::MsPerHour;
    const qint64 minuteStart = MarketCalendar::floorDiv(ms, MarketCalendar::MsPerMinute) * MarketCalendar::MsPerMinute;
    LogBar b;
    bool first = true;
    for (qint64 t = hourStart; t < minuteStart; t += MarketCalendar::MsPerMinute) {
        const LogBar &m = minute(t);
        // The first minute is copied, not merged: a default bar holds zeros, and 0 is a real log
        // price that would distort the high or low.
        if (first) {
            b = m;
            first = false;
        } else {
            b.h = std::max(b.h, m.h);
            b.l = std::min(b.l, m.l);
            b.c = m.c;
            b.v += m.v;
        }
    }
    const LogBar last = partialMinute(ms);
    // In the hour's first minute the loop has not run, so the running minute is the whole bar.
    if (first)
        return last;
    b.h = std::max(b.h, last.h);
    b.l = std::min(b.l, last.l);
    b.c = last.c;
    b.v += last.v;
    return b;
}

LogBar PriceCursor::partialDay(qint64 ms)
{
    const qint64 d = MarketCalendar::tradingDay(ms);
    const qint64 start = MarketCalendar::tradingDayStart(d);
    const qint64 hourStart = MarketCalendar::floorDiv(ms, MarketCalendar::MsPerHour) * MarketCalendar::MsPerHour;
    LogBar b;
    bool first = true;
    for (qint64 t = start; t < hourStart; t += MarketCalendar::MsPerHour) {
        // Finished hours can be used whole, without building their minutes, because each hour
        // already matches the aggregate of its minutes. Only the running hour is resolved further.
        const LogBar &h = hour(t);
        if (first) {
            b = h;
            first = false;
        } else {
            b.h = std::max(b.h, h.h);
            b.l = std::min(b.l, h.l);
            b.c = h.c;
            b.v += h.v;
        }
    }
    const LogBar last = partialHour(ms);
    if (first)
        return last;
    b.h = std::max(b.h, last.h);
    b.l = std::min(b.l, last.l);
    b.c = last.c;
    b.v += last.v;
    return b;
}

} // namespace simbroker

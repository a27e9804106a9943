/*
 * Turns minute, hour and day pieces from a price cursor into bars of larger timeframes, and
 * samples the model for ticks. A request walks back from its newest instant: step() gets the
 * bounds around it from period(), merges the pieces inside, converts them with toSimBar() and
 * names the next instant. bars() repeats this until it has enough, then reverses the result into
 * ascending order. BarCache drives the same step() itself, so a change there alters its answers
 * too.
 */
#include "platform/simbroker/HistoryBuilder.h"

#include "platform/simbroker/MarketCalendar.h"
#include "platform/simbroker/SimClock.h"

#include <algorithm>
#include <limits>

namespace simbroker {

namespace {

using MC = MarketCalendar;

// Pieces must come in ascending time: the open stays that of the first and the close becomes that
// of the latest, while volumes add up. The flag, not the content of acc, tells whether anything
// was merged; step() reads it to decide if there is a bar.
void merge(LogBar &acc, const LogBar &x, bool &first)
{
    if (first) {
        acc = x;
        first = false;
        return;
    }
    acc.h = std::max(acc.h, x.h);
    acc.l = std::min(acc.l, x.l);
    acc.c = x.c;
    acc.v += x.v;
}

// Earliest time history reaches back to.
constexpr qint64 kEarliestMs = 0; // 1970-01-01

} // namespace

// The match is case-sensitive, which keeps m1 (a minute) and M1 (a month) apart. On false, the
// outputs keep their former values.
bool HistoryBuilder::parseTimeframe(const QByteArray &id, int *unit, int *size)
{
    const QVector<SimTimeframe> all = catalogue();
    for (const SimTimeframe &tf : all) {
        if (tf.id == id) {
            *unit = tf.unit;
            *size = tf.size;
            return true;
        }
    }
    return false;
}

QVector<SimTimeframe> HistoryBuilder::catalogue()
{
    static const QVector<SimTimeframe> list = {
        {"t1", UnitTick, 1, 300},   {"m1", UnitMinute, 1, 300},  {"m5", UnitMinute, 5, 300},
        {"m15", UnitMinute, 15, 300}, {"m30", UnitMinute, 30, 300}, {"H1", UnitHour, 1, 300},
        {"H2", UnitHour, 2, 300},   {"H3", UnitHour, 3, 300},    {"H4", UnitHour, 4, 300},
        {"H6", UnitHour, 6, 300},   {"H8", UnitHour, 8, 300},    {"H12", UnitHour, 12, 300},
        {"D1", UnitDay, 1, 300},
        {"W1", UnitWeek, 1, 300},   {"M1", UnitMonth, 1, 300},
    };
    return list;
}

HistoryBuilder::Period HistoryBuilder::period(int unit, int size, qint64 ms)
{
    Period p;
    switch (unit) {
    case UnitMinute: {
        const qint64 len = qint64(size) * MC::MsPerMinute;
        // floorDiv rounds down below zero too, so instants before 1970 also land in the right
        // period. For m5 and ms = 1,000,000 the length is 300,000, giving start 900,000 and end
        // 1,200,000.
        p.start = MarketCalendar::floorDiv(ms, len) * len;
        p.end = p.start + len;
        p.firstDay = p.lastDay = MC::tradingDay(p.start);
        break;
    }
    case UnitHour: {
        const qint64 d = MC::tradingDay(ms);
        const qint64 ds = MC::tradingDayStart(d);
        const qint64 len = qint64(size) * MC::MsPerHour;
        // Counting restarts with each trading day, and the last period is cut at the day's end. In
        // a day of 23 hours, the H4 period that starts at hour 20 ends at 23, not 24.
        p.start = ds + MarketCalendar::floorDiv(ms - ds, len) * len;
        p.end = std::min(p.start + len, MC::tradingDayEnd(d));
        p.firstDay = p.lastDay = d;
        break;
    }
    case UnitDay: {
        const qint64 d = MC::tradingDay(ms);
        p.start = MC::tradingDayStart(d);
        p.end = MC::tradingDayEnd(d);
        p.firstDay = p.lastDay = d;
        break;
    }
    case UnitWeek: {
        const qint64 w = MC::weekStartDay(MC::tradingDay(ms));
        p.start = MC::tradingDayStart(w);
        // The end is exclusive but lastDay is inclusive, hence w + 7 here and w + 6 below.
        p.end = MC::tradingDayStart(w + 7);
        p.firstDay = w;
        p.lastDay = w + 6;
        break;
    }
    case UnitMonth:
    default: {
        const qint64 d = MC::tradingDay(ms);
        const qint64 m = MC::monthStartDay(d);
        const qint64 next = MC::nextMonthStartDay(d);
        p.start = MC::tradingDayStart(m);
        p.end = MC::tradingDayStart(next);
        p.firstDay = m;
        p.lastDay = next - 1;
        break;
    }
    }
    return p;
}

SimBar HistoryBuilder::toSimBar(const PriceModel &model, qint64 startMs, const LogBar &b)
{
    SimBar s;
    s.date = msToOle(startMs);
    s.bidOpen = model.bidPrice(b.o);
    s.bidHigh = model.bidPrice(b.h);
    s.bidLow = model.bidPrice(b.l);
    s.bidClose = model.bidPrice(b.c);
    // Ask prices are derived from the converted bid prices, not from the log values.
    s.askOpen = model.askPrice(s.bidOpen);
    s.askHigh = model.askPrice(s.bidHigh);
    s.askLow = model.askPrice(s.bidLow);
    s.askClose = model.askPrice(s.bidClose);
    s.volume = b.v;
    return s;
}

qint64 HistoryBuilder::lowestOf(qint64 fromMs)
{
    return std::max(fromMs, kEarliestMs);
}

HistoryBuilder::Step HistoryBuilder::step(PriceCursor &cursor, int unit, int size, qint64 t, qint64 lowest,
                                          qint64 nowMs, bool includeWeekends)
{
    Step s;
    const Period p = period(unit, size, t);
    s.start = p.start;
    s.end = p.end;
    // Tests the period's start, not t: a period that straddles the bound gives no bar.
    if (p.start < lowest) {
        s.stop = true;
        return s;
    }
    auto dayIncluded = [&](qint64 d) {
        return cursor.dayHasQuotes(d) && (includeWeekends || !MC::isWeekendDay(d));
    };
    // These units are judged by a single trading day, so an excluded day rules out all its
    // periods. Weeks and months test each of their days below instead.
    if (unit == UnitMinute || unit == UnitHour || unit == UnitDay) {
        if (!dayIncluded(p.firstDay)) {
            // Skip the whole day at once.
            s.next = MC::tradingDayStart(p.firstDay) - 1;
            return s;
        }
    }
    LogBar acc;
    bool first = true;
    switch (unit) {
    case UnitMinute:
        // A minute that has ended by nowMs is taken whole, the one in progress up to nowMs, later
        // ones not at all. With start 900,000 and nowMs 1,030,000, the minutes at 900,000 and
        // 960,000 are whole and the one at 1,020,000 is partial.
        for (qint64 m = p.start; m < p.end && m <= nowMs; m += MC::MsPerMinute)
            merge(acc, m + MC::MsPerMinute <= nowMs ? cursor.minute(m) : cursor.partialMinute(nowMs), first);
        break;
    case UnitHour:
        for (qint64 h = p.start; h < p.end && h <= nowMs; h += MC::MsPerHour)
            merge(acc, h + MC::MsPerHour <= nowMs ? cursor.hour(h) : cursor.partialHour(nowMs), first);
        break;
    default:
        for (qint64 d = p.firstDay; d <= p.lastDay; ++d) {
            if (!dayIncluded(d))
                continue;
            const qint64 ds = MC::tradingDayStart(d);
            if (ds > nowMs)
                break;
            merge(acc, MC::tradingDayEnd(d) <= nowMs ? cursor.day(d) : cursor.partialDay(nowMs), first);
        }
        break;
    }
    if (!first) {
        s.hasBar = true;
        s.bar = toSimBar(*cursor.model(), p.start, acc);
    }
    // The millisecond before the period belongs to an earlier one, so the walk moves back even
    // when there was no bar.
    s.next = p.start - 1;
    return s;
}

QVector<SimBar> HistoryBuilder::bars(PriceCursor &cursor, int unit, int size, qint64 fromMs, qint64 toMs,
                                     qint64 nowMs, int maxBars, bool includeWeekends)
{
    QVector<SimBar> out;
    if (maxBars <= 0 || unit == UnitTick)
        return out;
    const qint64 lowest = lowestOf(fromMs);
    qint64 t = std::min(toMs, nowMs);
    // The cap keeps a huge maxBars from reserving memory for bars that may not exist.
    out.reserve(std::min(maxBars, 100000));
    while (out.size() < maxBars && t >= lowest) {
        const Step s = step(cursor, unit, size, t, lowest, nowMs, includeWeekends);
        if (s.stop)
            break;
        if (s.hasBar)
            out.append(s.bar);
        t = s.next;
    }
    std::reverse(out.begin(), out.end());
    return out;
}

QVector<SimTick> HistoryBuilder::ticks(PriceCursor &cursor, qint64 fromMs, qint64 toMs, qint64 nowMs, int maxTicks,
                                       int tickIntervalMs, int ticksPerInstant)
{
    QVector<SimTick> out;
    if (maxTicks <= 0 || tickIntervalMs <= 0)
        return out;
    const qint64 lowest = std::max(fromMs, kEarliestMs);
    const qint64 step = tickIntervalMs;
    // Instants sit on multiples of the interval, so overlapping requests share the same grid. With
    // 250 ms, 1,120 becomes 1,000.
    qint64 t = MarketCalendar::floorDiv(std::min(toMs, nowMs), step) * step;
    const PriceModel &model = *cursor.model();
    out.reserve(std::min(maxTicks, 100000));
    while (out.size() < maxTicks && t >= lowest) {
        const qint64 d = MC::tradingDay(t);
        if (!cursor.dayHasQuotes(d)) {
            t = MarketCalendar::floorDiv(MC::tradingDayStart(d) - 1, step) * step;
            continue;
        }
        // Newest first, as the walk goes.
        for (int k = 0; k < ticksPerInstant && out.size() < maxTicks; ++k) {
            SimTick tick;
            tick.date = msToOle(t);
            // Ticks of one instant share the date t but take the prices of t, t - 1, t - 2 and so
            // on. After the reversal the price of t comes last; if maxTicks cuts the instant
            // short, the older prices are the ones left out.
            tick.bid = model.bidPrice(cursor.modelLogAt(t - k));
            tick.ask = model.askPrice(tick.bid);
            out.append(tick);
        }
        t -= step;
    }
    std::reverse(out.begin(), out.end());
    return out;
}

} // namespace simbroker

/*
 * Parses candle period names such as "m5" and finds the candle, trading month or year that
 * contains a date, or the end of a weekend. Boundaries are computed in whole milliseconds, so
 * repeated candles meet without gaps. Day and week offsets move the grid: the shift is taken off
 * the date before dividing and put back on the result.
 */
#include "platform/brokerconnect/QuotesMgr.h"

#include "platform/brokerconnect/OleTime.h"

#include <cmath>

namespace quotesmgr {

using namespace brokerconnect::oletime;

namespace {

// OLE day 2 (1900-01-01) was a Monday: weeks are counted from there.
constexpr std::int64_t kMondayDay = 2;
constexpr int kMaxSize = 100000;

bool validDate(DATE date) { return std::isfinite(date) && date >= 0.0 && date < kMaxOleDate; }

} // namespace

// Reads one case-sensitive unit letter and a decimal size: "m5" is five minutes, "M5" five months.
// "H", "H0" and "H4x" are refused, and unit and size are then left unchanged.
bool CandlePeriod::parsePeriod(const char *period, BCTimeFrameUnit &unit, int &size)
{
    if (!period || !period[0])
        return false;
    BCTimeFrameUnit u;
    switch (period[0]) {
    case 't': u = UnitTick; break;
    case 'm': u = UnitMinute; break;
    case 'H': u = UnitHour; break;
    case 'D': u = UnitDay; break;
    case 'W': u = UnitWeek; break;
    case 'M': u = UnitMonth; break;
    case 'Y': u = UnitYear; break;
    default: return false;
    }
    int n = 0;
    const char *p = period + 1;
    if (!*p)
        return false;
    for (; *p; ++p) {
        if (*p < '0' || *p > '9')
            return false;
        n = n * 10 + (*p - '0');
        // Testing after each digit keeps n far below the int limit, however long the text is.
        if (n > kMaxSize)
            return false;
    }
    if (n < 1)
        return false;
    unit = u;
    size = n;
    return true;
}

bool CandlePeriod::getCandle(DATE date, BCTimeFrameUnit unit, int size, int tradingDayOffset,
                             int tradingWeekOffset, DATE &start, DATE &end)
{
    if (!validDate(date) || size < 1 || size > kMaxSize)
        return false;
    const std::int64_t ms = toMs(date);
    const std::int64_t shift = static_cast<std::int64_t>(tradingDayOffset) * kMsPerHour;
    std::int64_t s = 0, e = 0;
    switch (unit) {
    // A tick has no duration, so both ends are the date itself.
    case UnitTick:
        start = end = date;
        return true;
    case UnitMinute: {
        const std::int64_t p = static_cast<std::int64_t>(size) * 60000;
        s = floorDiv(ms, p) * p;
        e = s + p;
        break;
    }
    case UnitHour:
    case UnitDay: {
        const std::int64_t p = static_cast<std::int64_t>(size) * (unit == UnitHour ? kMsPerHour : kMsPerDayI);
        // With offset -7 and H4, 18:00 lies 25 hours after the shifted origin; that rounds down to
        // 24, giving a candle from 17:00 to 21:00.
        s = floorDiv(ms - shift, p) * p + shift;
        e = s + p;
        break;
    }
    case UnitWeek: {
        const std::int64_t p = static_cast<std::int64_t>(size) * 7 * kMsPerDayI;
        // With a day offset of -7 and a week offset of 0, weeks start on Sunday at 17:00; a week
        // offset of -1 makes that Saturday.
        const std::int64_t origin = kMondayDay * kMsPerDayI + shift
                                    + static_cast<std::int64_t>(tradingWeekOffset) * kMsPerDayI;
        s = floorDiv(ms - origin, p) * p + origin;
        e = s + p;
        break;
    }
    case UnitMonth:
    case UnitYear: {
        int y, m, d;
        civilFromDays(floorDiv(ms - shift, kMsPerDayI), y, m, d);
        const std::int64_t months = unit == UnitMonth ? size : static_cast<std::int64_t>(size) * 12;
        // Months are numbered year * 12 + month - 1. For M3 in May 2024, 24292 rounds down to
        // 24291, so the candle runs from 1 April to 1 July.
        const std::int64_t index = floorDiv(static_cast<std::int64_t>(y) * 12 + (m - 1), months) * months;
        const std::int64_t next = index + months;
        const std::int64_t sy = floorDiv(index, 12), ny = floorDiv(next, 12);
        if (ny > 9999)
            return false;
        s = daysFromCivil(static_cast<int>(sy), static_cast<int>(index - sy * 12) + 1, 1) * kMsPerDayI + shift;
        e = daysFromCivil(static_cast<int>(ny), static_cast<int>(next - ny * 12) + 1, 1) * kMsPerDayI + shift;
        break;
    }
    default:
        return false;
    }
    start = fromMs(s);
    end = fromMs(e);
    return true;
}

bool CandlePeriod::isNonTrading(DATE date, int tradingDayOffset, DATE &nonTradingEnd)
{
    // False means either a trading time or a date out of range; nonTradingEnd is set only on true.
    if (!validDate(date))
        return false;
    const std::int64_t shift = static_cast<std::int64_t>(tradingDayOffset) * kMsPerHour;
    const std::int64_t day = floorDiv(toMs(date) - shift, kMsPerDayI);
    const int wd = weekdayFromDays(day);
    if (wd != 6 && wd != 0)
        return false;
    // Saturday and Sunday of the shifted clock: Friday 17:00 to Sunday 17:00 with offset -7.
    const std::int64_t monday = day + (wd == 6 ? 2 : 1);
    nonTradingEnd = fromMs(monday * kMsPerDayI + shift);
    return true;
}

bool CandlePeriod::getTradingMonth(DATE date, int tradingDayOffset, DATE &start, DATE &end)
{
    // The week offset is passed as 0 because the month and year branch does not use it.
    return getCandle(date, UnitMonth, 1, tradingDayOffset, 0, start, end);
}

bool CandlePeriod::getTradingYear(DATE date, int tradingDayOffset, DATE &start, DATE &end)
{
    return getCandle(date, UnitYear, 1, tradingDayOffset, 0, start, end);
}

} // namespace quotesmgr

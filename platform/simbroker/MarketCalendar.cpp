#include "platform/simbroker/MarketCalendar.h"

#include <vector>

namespace simbroker {

qint64 MarketCalendar::floorDiv(qint64 a, qint64 b)
{
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

namespace {

// n-th (1-based) Sunday of a month, as a day number.
qint64 nthSunday(int year, int month, int n)
{
    const qint64 first = MarketCalendar::daysFromCivil(year, month, 1);
    const int wd = MarketCalendar::weekday(first); // 1..7, Sunday 7
    const qint64 firstSunday = first + (7 - wd) % 7;
    return firstSunday + 7 * (n - 1);
}

qint64 lastSunday(int year, int month)
{
    const qint64 next = month == 12 ? MarketCalendar::daysFromCivil(year + 1, 1, 1)
                                    : MarketCalendar::daysFromCivil(year, month + 1, 1);
    const qint64 last = next - 1;
    return last - (MarketCalendar::weekday(last) % 7);
}

} // namespace

void MarketCalendar::civilFromDays(qint64 z, int *year, int *month, int *dayOfMonth)
{
    z += 719468;
    const qint64 era = MarketCalendar::floorDiv(z, 146097);
    const qint64 doe = z - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    qint64 y = yoe + era * 400;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    const qint64 d = doy - (153 * mp + 2) / 5 + 1;
    const qint64 m = mp < 10 ? mp + 3 : mp - 9;
    if (m <= 2)
        ++y;
    *year = int(y);
    *month = int(m);
    *dayOfMonth = int(d);
}

qint64 MarketCalendar::daysFromCivil(int year, int month, int dayOfMonth)
{
    qint64 y = year;
    if (month <= 2)
        --y;
    const qint64 era = MarketCalendar::floorDiv(y, 400);
    const qint64 yoe = y - era * 400;
    const qint64 mp = month > 2 ? month - 3 : month + 9;
    const qint64 doy = (153 * mp + 2) / 5 + dayOfMonth - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

int MarketCalendar::weekday(qint64 day)
{
    return int(((day + 3) % 7 + 7) % 7) + 1;
}

namespace {

struct DstSpan
{
    qint64 start; // UTC ms
    qint64 end;
};

DstSpan dstSpan(int year)
{
    // Daylight saving starts at 02:00 standard time (07:00 UTC) and ends at 02:00 daylight
    // time (06:00 UTC). Since 2007: second Sunday of March to first Sunday of November;
    // before: first Sunday of April to last Sunday of October.
    qint64 startDay, endDay;
    if (year >= 2007) {
        startDay = nthSunday(year, 3, 2);
        endDay = nthSunday(year, 11, 1);
    } else {
        startDay = nthSunday(year, 4, 1);
        endDay = lastSunday(year, 10);
    }
    return {startDay * MarketCalendar::MsPerDay + 7 * MarketCalendar::MsPerHour,
            endDay * MarketCalendar::MsPerDay + 6 * MarketCalendar::MsPerHour};
}

constexpr int kFirstTableYear = 1970;
constexpr int kTableYears = 200;

// The spans are asked for in every bar; a table made once (thread-safe static) keeps it cheap.
const DstSpan *dstTable()
{
    static const std::vector<DstSpan> table = [] {
        std::vector<DstSpan> t;
        for (int y = kFirstTableYear; y < kFirstTableYear + kTableYears; ++y)
            t.push_back(dstSpan(y));
        return t;
    }();
    return table.data();
}

} // namespace

int MarketCalendar::newYorkOffsetHours(qint64 utcMs)
{
    // The year of the UTC instant; a change-over never lies near New Year.
    const qint64 yearGuess = MarketCalendar::floorDiv(utcMs, qint64(31556952000)) + 1970;
    int year = int(yearGuess);
    if (year >= kFirstTableYear && year < kFirstTableYear + kTableYears) {
        const DstSpan *table = dstTable();
        // The guess can be a year off around New Year; DST is never in force then anyway.
        const DstSpan &s = table[year - kFirstTableYear];
        return (utcMs >= s.start && utcMs < s.end) ? -4 : -5;
    }
    int month, dom;
    civilFromDays(MarketCalendar::floorDiv(utcMs, MsPerDay), &year, &month, &dom);
    const DstSpan s = dstSpan(year);
    return (utcMs >= s.start && utcMs < s.end) ? -4 : -5;
}

qint64 MarketCalendar::tradingDay(qint64 utcMs)
{
    const qint64 local = utcMs + qint64(newYorkOffsetHours(utcMs)) * MsPerHour;
    return MarketCalendar::floorDiv(local + 7 * MsPerHour, MsPerDay);
}

qint64 MarketCalendar::tradingDayStart(qint64 day)
{
    // 17:00 New York on the previous date. The offset is that of the instant itself; a guess
    // with standard time is corrected once (17:00 is never inside a change-over hour).
    const qint64 localStart = (day - 1) * MsPerDay + 17 * MsPerHour;
    qint64 utc = localStart + 5 * MsPerHour;
    const int offset = newYorkOffsetHours(utc);
    if (offset != -5)
        utc = localStart - qint64(offset) * MsPerHour;
    return utc;
}

qint64 MarketCalendar::monthStartDay(qint64 day)
{
    int y, m, d;
    civilFromDays(day, &y, &m, &d);
    return daysFromCivil(y, m, 1);
}

qint64 MarketCalendar::nextMonthStartDay(qint64 day)
{
    int y, m, d;
    civilFromDays(day, &y, &m, &d);
    return m == 12 ? daysFromCivil(y + 1, 1, 1) : daysFromCivil(y, m + 1, 1);
}

} // namespace simbroker

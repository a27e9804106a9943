#include "platform/brokerconnect/TimeConverter.h"

#include "platform/brokerconnect/OleTime.h"

#include <QDateTime>

#include <cmath>

namespace brokerconnect {

using namespace oletime;

namespace {

constexpr std::int64_t kStandardOffset = 5 * kMsPerHour; // EST = UTC - 5
constexpr std::int64_t kDaylightOffset = 4 * kMsPerHour; // EDT = UTC - 4
constexpr std::int64_t kUnixEpochOleMs = 25569LL * kMsPerDayI;

std::int64_t nthSunday(int y, int m, int n)
{
    const std::int64_t first = daysFromCivil(y, m, 1);
    const int wd = weekdayFromDays(first);
    return first + (7 - wd) % 7 + 7 * (n - 1);
}

std::int64_t lastSunday(int y, int m)
{
    const std::int64_t last = daysFromCivil(y, m, daysInMonth(y, m));
    return last - weekdayFromDays(last);
}

// The OLE days on which daylight saving starts and ends in year y; false when the year
// has none (before 1967).
bool dstDays(int y, std::int64_t &startDay, std::int64_t &endDay)
{
    if (y >= 2007) {
        startDay = nthSunday(y, 3, 2); // second Sunday of March
        endDay = nthSunday(y, 11, 1);  // first Sunday of November
    } else if (y >= 1987) {
        startDay = nthSunday(y, 4, 1); // first Sunday of April
        endDay = lastSunday(y, 10);    // last Sunday of October
    } else if (y >= 1967) {
        startDay = lastSunday(y, 4);
        endDay = lastSunday(y, 10);
    } else {
        return false;
    }
    return true;
}

// Daylight-saving bounds of the years most dates fall in, computed once (thread-safe static
// initialisation, read-only afterwards): the hot path then costs one calendar split and a
// table read.
constexpr int kFirstCachedYear = 1967;
constexpr int kLastCachedYear = 2199;

struct DstTable
{
    std::int64_t startDay[kLastCachedYear - kFirstCachedYear + 1];
    std::int64_t endDay[kLastCachedYear - kFirstCachedYear + 1];
    DstTable()
    {
        for (int y = kFirstCachedYear; y <= kLastCachedYear; ++y)
            dstDays(y, startDay[y - kFirstCachedYear], endDay[y - kFirstCachedYear]);
    }
};

bool cachedDstDays(int y, std::int64_t &startDay, std::int64_t &endDay)
{
    if (y < kFirstCachedYear || y > kLastCachedYear)
        return dstDays(y, startDay, endDay);
    static const DstTable table;
    startDay = table.startDay[y - kFirstCachedYear];
    endDay = table.endDay[y - kFirstCachedYear];
    return true;
}

int yearOf(std::int64_t ms)
{
    int y, m, d;
    civilFromDays(floorDiv(ms, kMsPerDayI), y, m, d);
    return y;
}

std::int64_t localZoneOffsetMs(std::int64_t utcMs)
{
    const QDateTime utc = QDateTime::fromMSecsSinceEpoch(utcMs - kUnixEpochOleMs, Qt::UTC);
    return static_cast<std::int64_t>(utc.toLocalTime().offsetFromUtc()) * 1000;
}

std::int64_t toUtc(std::int64_t ms, IBCTimeConverter::TimeZone zone, bool &ok)
{
    ok = true;
    switch (zone) {
    case IBCTimeConverter::UTC:
    case IBCTimeConverter::Server:
        return ms;
    case IBCTimeConverter::EST:
        return TimeConverter::newYorkToUtc(ms);
    case IBCTimeConverter::Local: {
        // Guess with the offset at the local value taken as UTC, then correct once.
        const std::int64_t guess = ms - localZoneOffsetMs(ms);
        return ms - localZoneOffsetMs(guess);
    }
    }
    ok = false;
    return ms;
}

std::int64_t fromUtc(std::int64_t utcMs, IBCTimeConverter::TimeZone zone, bool &ok)
{
    ok = true;
    switch (zone) {
    case IBCTimeConverter::UTC:
    case IBCTimeConverter::Server:
        return utcMs;
    case IBCTimeConverter::EST:
        return TimeConverter::utcToNewYork(utcMs);
    case IBCTimeConverter::Local:
        return utcMs + localZoneOffsetMs(utcMs);
    }
    ok = false;
    return utcMs;
}

} // namespace

bool TimeConverter::isUsDaylightSaving(std::int64_t utcMs)
{
    std::int64_t startDay, endDay;
    if (!cachedDstDays(yearOf(utcMs - kStandardOffset), startDay, endDay))
        return false;
    // 02:00 standard time = 07:00 UTC; 02:00 daylight time = 06:00 UTC.
    const std::int64_t start = startDay * kMsPerDayI + 7 * kMsPerHour;
    const std::int64_t end = endDay * kMsPerDayI + 6 * kMsPerHour;
    return utcMs >= start && utcMs < end;
}

std::int64_t TimeConverter::utcToNewYork(std::int64_t utcMs)
{
    return utcMs - (isUsDaylightSaving(utcMs) ? kDaylightOffset : kStandardOffset);
}

std::int64_t TimeConverter::newYorkToUtc(std::int64_t localMs)
{
    std::int64_t startDay, endDay;
    if (!cachedDstDays(yearOf(localMs), startDay, endDay))
        return localMs + kStandardOffset;
    // Local clock times from 02:00 on the first day to 02:00 on the last are daylight time;
    // the repeated hour of the autumn change is read as daylight time, the skipped hour of
    // the spring change as well.
    const std::int64_t start = startDay * kMsPerDayI + 2 * kMsPerHour;
    const std::int64_t end = endDay * kMsPerDayI + 2 * kMsPerHour;
    const bool daylight = localMs >= start && localMs < end;
    return localMs + (daylight ? kDaylightOffset : kStandardOffset);
}

DATE TimeConverter::convert(DATE date, TimeZone from, TimeZone to)
{
    if (!std::isfinite(date) || from == to)
        return date;
    if (date < kMinOleDate || date >= kMaxOleDate)
        return date;
    const std::int64_t ms = toMs(date);
    bool ok = false;
    const std::int64_t utc = toUtc(ms, from, ok);
    if (!ok)
        return date;
    const std::int64_t result = fromUtc(utc, to, ok);
    if (!ok)
        return date;
    return fromMs(result);
}

} // namespace brokerconnect

IBCTimeConverter *createBCTimeConverter()
{
    return new brokerconnect::TimeConverter;
}

#pragma once

// Calendar arithmetic on OLE dates, shared by the date utilities, the time converter and
// the candle periods. Plain integer arithmetic: no tables, no locks, no time-zone database.

#include <cmath>
#include <cstdint>

namespace brokerconnect {
namespace oletime {

constexpr double kMsPerDay = 86400000.0;
constexpr std::int64_t kMsPerDayI = 86400000;
constexpr std::int64_t kMsPerHour = 3600000;
// 0001-01-01 and 10000-01-01 as OLE days: the range a SYSTEMTIME can carry.
constexpr double kMinOleDate = -657434.0;
constexpr double kMaxOleDate = 2958466.0;

// Days since 1899-12-30 of a civil date (proleptic Gregorian).
inline std::int64_t daysFromCivil(int y, int m, int d)
{
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 = days from 0000-03-01 to 1970-01-01; 25569 = OLE day of 1970-01-01.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468 + 25569;
}

inline void civilFromDays(std::int64_t oleDay, int &y, int &m, int &d)
{
    const std::int64_t z = oleDay - 25569 + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2));
}

// 0 = Sunday ... 6 = Saturday. OLE day 0 (1899-12-30) was a Saturday.
inline int weekdayFromDays(std::int64_t oleDay)
{
    const std::int64_t w = (oleDay + 6) % 7;
    return static_cast<int>(w < 0 ? w + 7 : w);
}

inline bool isLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

inline int daysInMonth(int y, int m)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeapYear(y) ? 29 : days[m - 1];
}

// Milliseconds since the OLE epoch, for dates >= 0 (OLE's backwards-counting negative
// dates are not used for market times). Rounded to the millisecond so that boundaries
// computed in doubles (17:00 = 0.708333...) land exactly.
inline std::int64_t toMs(double oleDate) { return std::llround(oleDate * kMsPerDay); }
inline double fromMs(std::int64_t ms) { return static_cast<double>(ms) / kMsPerDay; }

inline std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

} // namespace oletime
} // namespace brokerconnect

/*
 * Converts between OLE dates and SYSTEMTIME by way of a whole day number and the time within that
 * day. Each direction checks its input before it writes, so a false result leaves the target
 * untouched.
 */
#include "platform/brokerconnect/BCDateUtils.h"

#include "platform/brokerconnect/OleTime.h"

#include <cmath>

bool CBCDateUtils::OleTimeToWindowsTime(DATE date, SYSTEMTIME *systemTime)
{
    using namespace brokerconnect::oletime;
    if (!systemTime || !std::isfinite(date) || date < kMinOleDate || date >= kMaxOleDate)
        return false;
    // OLE dates below 0 count the day backwards but the time of day forwards:
    // -1.25 is 1899-12-29 06:00.
    double dayPart = std::trunc(date);
    double timePart = std::fabs(date - dayPart);
    // Rounding to whole milliseconds can yield a full day: 2.999999999999 gives day 2 and 86400000
    // ms, which the carry below turns into day 3, 00:00.
    long long msOfDay = std::llround(timePart * kMsPerDay);
    long long day = static_cast<long long>(dayPart);
    if (msOfDay >= kMsPerDay) {
        // The time of day always runs forwards, also on days before the epoch.
        msOfDay -= static_cast<long long>(kMsPerDay);
        day += 1;
    }
    int y = 0, m = 0, d = 0;
    civilFromDays(day, y, m, d);
    // Checked after the carry, since that may have moved the day into another year.
    if (y < 100 || y > 9999)
        return false;
    systemTime->wYear = static_cast<WORD>(y);
    systemTime->wMonth = static_cast<WORD>(m);
    systemTime->wDay = static_cast<WORD>(d);
    systemTime->wDayOfWeek = static_cast<WORD>(weekdayFromDays(day));
    systemTime->wHour = static_cast<WORD>(msOfDay / 3600000);
    systemTime->wMinute = static_cast<WORD>(msOfDay / 60000 % 60);
    systemTime->wSecond = static_cast<WORD>(msOfDay / 1000 % 60);
    systemTime->wMilliseconds = static_cast<WORD>(msOfDay % 1000);
    return true;
}

bool CBCDateUtils::WindowsTimeToOleTime(const SYSTEMTIME *systemTime, DATE *date)
{
    using namespace brokerconnect::oletime;
    if (!systemTime || !date)
        return false;
    const SYSTEMTIME &st = *systemTime;
    // The month is tested before daysInMonth uses it. wDayOfWeek is ignored.
    if (st.wYear < 100 || st.wYear > 9999 || st.wMonth < 1 || st.wMonth > 12 || st.wDay < 1
        || st.wDay > daysInMonth(st.wYear, st.wMonth) || st.wHour > 23 || st.wMinute > 59 || st.wSecond > 59
        || st.wMilliseconds > 999)
        return false;
    const long long day = daysFromCivil(st.wYear, st.wMonth, st.wDay);
    // The time is added to days from 0 on and subtracted below: day -1 at 06:00 becomes -1 - 0.25
    // = -1.25.
    const double fraction =
        (st.wHour * 3600000.0 + st.wMinute * 60000.0 + st.wSecond * 1000.0 + st.wMilliseconds) / kMsPerDay;
    *date = day >= 0 ? day + fraction : day - fraction;
    return true;
}

#pragma once

#include <QtGlobal>

namespace simbroker {

// New York trading calendar of the FX market. A trading day runs from 17:00 New York time to
// 17:00 the next day and is labelled by the New York date on which it ends; days are counted
// from 1970-01-01. The weekend break (Friday 17:00 to Sunday 17:00) is exactly the two days
// labelled Saturday and Sunday. Times are UTC milliseconds since the epoch.
class MarketCalendar
{
public:
    static constexpr qint64 MsPerMinute = 60000;
    static constexpr qint64 MsPerHour = 3600000;
    static constexpr qint64 MsPerDay = 86400000;

    // New York offset from UTC in hours (-5 standard, -4 daylight saving), US rules of the year.
    // Division rounding toward minus infinity (times before the epoch are negative).
    static qint64 floorDiv(qint64 a, qint64 b);

    static int newYorkOffsetHours(qint64 utcMs);
    // The trading day containing a time.
    static qint64 tradingDay(qint64 utcMs);
    static qint64 tradingDayStart(qint64 day);
    static qint64 tradingDayEnd(qint64 day) { return tradingDayStart(day + 1); }
    // 1 Monday … 7 Sunday, of a day number (1970-01-01 was a Thursday).
    static int weekday(qint64 day);
    static bool isWeekendDay(qint64 day) { return weekday(day) >= 6; }
    // True while the weekend break holds at that time.
    static bool isWeekendBreak(qint64 utcMs) { return isWeekendDay(tradingDay(utcMs)); }
    // First trading day (a Monday) of the trading week containing `day`.
    static qint64 weekStartDay(qint64 day) { return day - (weekday(day) - 1); }
    // First day of the calendar month of `day`, and of the month after it.
    static qint64 monthStartDay(qint64 day);
    static qint64 nextMonthStartDay(qint64 day);
    static void civilFromDays(qint64 day, int *year, int *month, int *dayOfMonth);
    static qint64 daysFromCivil(int year, int month, int dayOfMonth);
};

} // namespace simbroker

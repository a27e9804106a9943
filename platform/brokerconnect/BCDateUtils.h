#pragma once

// OLE automation dates (days since 1899-12-30 00:00, fraction = time of day) and the
// Windows SYSTEMTIME record, which the broker SDK uses for every time it gives or takes.

#ifndef _WIN32
typedef double DATE;
typedef unsigned short WORD;

struct SYSTEMTIME
{
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};
#else
#include <windows.h>
#endif

class CBCDateUtils
{
public:
    // Both report false for values outside years 100 to 9999, for NaN or infinite dates and
    // for SYSTEMTIME fields out of range (month 13, 31 April, hour 24 ...). Thread-safe.
    static bool OleTimeToWindowsTime(DATE date, SYSTEMTIME *systemTime);
    static bool WindowsTimeToOleTime(const SYSTEMTIME *systemTime, DATE *date);
};

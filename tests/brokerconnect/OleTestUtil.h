/*
 * Converts civil date fields to OLE dates and these back to text, so that tests can write and
 * compare dates in readable form.
 */
#pragma once

#include "platform/brokerconnect/BCDateUtils.h"

#include <QString>

// OLE date of a civil date and time (no zone involved).
inline DATE oleOf(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    SYSTEMTIME st{};
    st.wYear = WORD(y);
    st.wMonth = WORD(mo);
    st.wDay = WORD(d);
    st.wHour = WORD(h);
    st.wMinute = WORD(mi);
    st.wSecond = WORD(s);
    DATE date = 0;
    CBCDateUtils::WindowsTimeToOleTime(&st, &date);
    return date;
}

// A date that the conversion refuses becomes "invalid", so it can be expected or reported like any
// other text.
inline QString oleText(DATE date)
{
    SYSTEMTIME st{};
    if (!CBCDateUtils::OleTimeToWindowsTime(date, &st))
        return QStringLiteral("invalid");
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d.%03d", st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute,
                             st.wSecond, st.wMilliseconds);
}

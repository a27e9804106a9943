/*
 * Converts between OLE automation dates and QDateTime in two layers. The lower pair copies
 * calendar fields and knows only the absent-date value; the upper pair calls it after handling 0
 * and null.
 */
#include "session/OleDate.h"

#include "platform/brokerconnect/BCDateUtils.h"

#include <QFileInfo>

#include <ctime>
#include <mutex>

namespace haverlund::brokerconnect {

QDateTime oleDateToQDateTime(double ole, Qt::TimeSpec spec)
{
    // The comparison is false for NaN, which is absent as well.
    if (!(ole < kOleAbsentDate))
        return QDateTime();
    SYSTEMTIME st{};
    if (!CBCDateUtils::OleTimeToWindowsTime(ole, &st))
        return QDateTime();
    return QDateTime(QDate(st.wYear, st.wMonth, st.wDay), QTime(st.wHour, st.wMinute, st.wSecond, st.wMilliseconds),
                     spec);
}

double qDateTimeToOleDate(const QDateTime &dateTime)
{
    if (!dateTime.isValid())
        return kOleAbsentDate;
    SYSTEMTIME st{};
    const QDate date = dateTime.date();
    if (date.isValid()) {
        // OLE automation dates cover the years 100 to 9999. Checking first also keeps a negative
        // year from wrapping in the unsigned WORD field.
        if (date.year() < 100 || date.year() > 9999)
            return kOleAbsentDate;
        st.wDay = WORD(date.day());
        st.wMonth = WORD(date.month());
        st.wYear = WORD(date.year());
    }
    const QTime time = dateTime.time();
    if (time.isValid()) {
        st.wMilliseconds = WORD(time.msec());
        st.wSecond = WORD(time.second());
        st.wMinute = WORD(time.minute());
        st.wHour = WORD(time.hour());
    }
    DATE ole = 0.0;
    // Not representable: the absent-date value, which reads back as no date.
    if (!CBCDateUtils::WindowsTimeToOleTime(&st, &ole))
        return kOleAbsentDate;
    return ole;
}

QDateTime oleDateToDateTime(double ole, Qt::TimeSpec spec)
{
    // Must come first: 0 is also a valid OLE date, midnight of the epoch day, and would convert to
    // a real date-time.
    if (ole == 0.0)
        return QDateTime();
    const QDateTime utc = oleDateToQDateTime(ole, Qt::UTC);
    if (!utc.isValid())
        return QDateTime();
    return utc.toTimeSpec(spec);
}

double dateTimeToOleDate(const QDateTime &dateTime)
{
    // Only a null date-time becomes 0; one that is invalid but not null goes on and gives 949998.
    if (dateTime.isNull())
        return 0.0;
    return qDateTimeToOleDate(dateTime);
}

void pinLocalTimeZone()
{
#ifndef Q_OS_WIN
    static std::once_flag once;
    std::call_once(once, [] {
        if (!qEnvironmentVariableIsEmpty("TZ") || !QFileInfo::exists(QStringLiteral("/etc/localtime")))
            return;
        // The colon marks the rest as a zone file path; tzset() then loads it.
        qputenv("TZ", ":/etc/localtime");
        tzset();
    });
#endif
}

} // namespace haverlund::brokerconnect

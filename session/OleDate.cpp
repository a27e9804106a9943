#include "session/OleDate.h"

#include <cmath>

namespace haverlund::forexconnect {

namespace {

// Stand-in for the SDK's SYSTEMTIME conversion, used until the SDK date utilities are linked.
struct SystemTime {
    int year = 0, month = 0, dayOfWeek = 0, day = 0, hour = 0, minute = 0, second = 0, milliseconds = 0;
};

const QDate &oleEpoch()
{
    static const QDate epoch(1899, 12, 30);
    return epoch;
}

constexpr qint64 kMsPerDay = 86400000;

bool oleToSystemTime(double ole, SystemTime *out)
{
    // OLE dates below year 100 or beyond year 9999 are not representable.
    if (!std::isfinite(ole) || ole < -657434.0 || ole >= 2958466.0)
        return false;
    // Negative OLE dates count the day backwards but the time of day forwards.
    const double whole = std::trunc(ole);
    qint64 ms = std::llround(std::fabs(ole - whole) * kMsPerDay);
    qint64 days = static_cast<qint64>(whole);
    if (ms >= kMsPerDay) {
        ms -= kMsPerDay;
        days += ole < 0 ? -1 : 1;
    }
    const QDate date = oleEpoch().addDays(days);
    const QTime time = QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms));
    out->year = date.year();
    out->month = date.month();
    out->day = date.day();
    out->dayOfWeek = date.dayOfWeek() % 7;
    out->hour = time.hour();
    out->minute = time.minute();
    out->second = time.second();
    out->milliseconds = time.msec();
    return true;
}

bool systemTimeToOle(const SystemTime &st, double *out)
{
    const QDate date(st.year, st.month, st.day);
    const QTime time(st.hour, st.minute, st.second, st.milliseconds);
    if (!date.isValid() || !time.isValid())
        return false;
    const qint64 days = oleEpoch().daysTo(date);
    const double fraction = double(time.msecsSinceStartOfDay()) / kMsPerDay;
    *out = days >= 0 ? days + fraction : days - fraction;
    return true;
}

} // namespace

QDateTime oleDateToQDateTime(double ole, Qt::TimeSpec spec)
{
    // The comparison is false for NaN, which is absent as well.
    if (!(ole < kOleAbsentDate))
        return QDateTime();
    SystemTime st;
    if (!oleToSystemTime(ole, &st))
        return QDateTime();
    return QDateTime(QDate(st.year, st.month, st.day), QTime(st.hour, st.minute, st.second, st.milliseconds),
                     spec);
}

double qDateTimeToOleDate(const QDateTime &dateTime)
{
    if (!dateTime.isValid())
        return kOleAbsentDate;
    SystemTime st;
    const QDate date = dateTime.date();
    if (date.isValid()) {
        st.day = date.day();
        st.month = date.month();
        st.year = date.year();
    }
    const QTime time = dateTime.time();
    if (time.isValid()) {
        st.milliseconds = time.msec();
        st.second = time.second();
        st.minute = time.minute();
        st.hour = time.hour();
    }
    double ole = 0.0;
    if (!systemTimeToOle(st, &ole))
        return kOleAbsentDate;
    return ole;
}

QDateTime oleDateToDateTime(double ole, Qt::TimeSpec spec)
{
    if (ole == 0.0)
        return QDateTime();
    const QDateTime utc = oleDateToQDateTime(ole, Qt::UTC);
    if (!utc.isValid())
        return QDateTime();
    return utc.toTimeSpec(spec);
}

double dateTimeToOleDate(const QDateTime &dateTime)
{
    if (dateTime.isNull())
        return 0.0;
    return qDateTimeToOleDate(dateTime);
}

} // namespace haverlund::forexconnect

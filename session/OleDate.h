#pragma once

#include <QDateTime>

// The broker SDK gives and takes every time as an OLE automation date (days since
// 1899-12-30). 0 is the SDK's "no time"; 949998 and above stand for an absent date.

namespace haverlund::brokerconnect {

constexpr double kOleAbsentDate = 949998.0;

// Field-for-field conversion: the SYSTEMTIME fields become the date-time's fields in `spec`.
QDateTime oleDateToQDateTime(double ole, Qt::TimeSpec spec);
// The date-time's own fields, in its own time spec; an invalid date-time gives 949998.
double qDateTimeToOleDate(const QDateTime &dateTime);

// Broker times: 0 <-> null, anything else read as UTC and converted to `spec`.
QDateTime oleDateToDateTime(double ole, Qt::TimeSpec spec);
double dateTimeToOleDate(const QDateTime &dateTime);

// With no TZ set, the C library re-reads the zone file on every local-time conversion, which
// makes each broker date cost microseconds (thousands of offer ticks a second). When TZ is
// unset and the system zone file exists, this points TZ at it once; the zone stays the
// same. Call early, before other threads start; later calls do nothing.
void pinLocalTimeZone();

} // namespace haverlund::brokerconnect

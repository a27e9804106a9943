#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

class IBCTimeConverter;

// Candle periods in the broker's trading day. Times are ms since the epoch (UTC) or
// QDateTime; towards the SDK's candle-period utilities every date goes from UTC to New York
// time and back, and the trading-day offset -7 is passed wherever they take one. Second
// intervals ("s1" ... "s30") are computed here: whole multiples of n seconds in the minute.
// All functions are thread-safe.

// Installs the process-wide time converter (taking a reference and releasing the earlier
// one). Until one is installed the SDK's own converter is used.
void installPeriodTimeConverter(IBCTimeConverter *converter);

bool periodBounds(const QDateTime &time, qint64 &start, qint64 &end, const QString &code);
bool periodBoundsAt(qint64 time, qint64 &start, qint64 &end, const QString &code);
QDateTime periodStart(const QDateTime &time, const QString &code);
QDateTime periodEnd(const QDateTime &time, const QString &code);
bool isNonTradingTime(qint64 time, int offset, qint64 &end);
bool tradingMonthOf(qint64 time, qint64 &start, qint64 &end, int offset);
bool tradingYearOf(qint64 time, qint64 &start, qint64 &end, int offset);
QList<double> dailyPeriodBoundaries(qint64 from, qint64 to);
QList<double> periodBoundariesA(qint64 from, qint64 to, int offset);
QList<double> periodBoundariesB(qint64 from, qint64 to, int offset);

// OLE automation dates (days since 1899-12-30, UTC) and ms since the epoch, by arithmetic.
double msToOleDate(qint64 ms);
qint64 oleDateToMs(double oleDate);

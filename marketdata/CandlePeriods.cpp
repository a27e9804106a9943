/*
 * Finds the start and end of the candle, trading month or trading year that holds a given time.
 * Second intervals are worked out by arithmetic; other codes go to the SDK, with dates converted
 * to New York time on the way in and back to UTC on the way out. The SDK calls share one
 * process-wide converter behind a mutex, and each caller works with its own reference to it. The
 * boundary lists are built by asking again at the end of the previous period.
 */
#include "marketdata/CandlePeriods.h"
#include "marketdata/CandlePeriodsSdk.h"

#include "platform/brokerconnect/IBCTimeConverter.h"
#include "platform/brokerconnect/QuotesMgr.h"

#include <QMutex>
#include <QMutexLocker>
#include <QTimeZone>

#include <cmath>

namespace {

constexpr qint64 kMsPerDay = 86400000;
constexpr qint64 kOleEpochDay = 25569; // 1970-01-01
constexpr int kTradingDayOffset = -7;

QMutex converterMutex;
IBCTimeConverter *installedConverter = nullptr;

// Rounds towards minus infinity, where plain division rounds towards zero. With a day of 86400000
// ms, -1 gives day -1 and not 0, so times before 1970 still fall in the right day or minute.
qint64 floorDiv(qint64 a, qint64 b)
{
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

} // namespace

namespace candleperiods {

BCPtr<IBCTimeConverter> converter()
{
    // The reference is taken while the lock is held. Otherwise another thread could install a new
    // converter and release this one between the read and the retain.
    QMutexLocker lock(&converterMutex);
    if (!installedConverter)
        installedConverter = createBCTimeConverter();
    return BCPtr<IBCTimeConverter>::retain(installedConverter);
}

} // namespace candleperiods

namespace {

// Expresses the result in the caller's own time spec, so that periodStart and periodEnd return the
// same kind of QDateTime they were given.
QDateTime inSpecOf(qint64 ms, const QDateTime &like)
{
    const QDateTime utc = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
    switch (like.timeSpec()) {
    case Qt::UTC:
        return utc;
    case Qt::OffsetFromUTC:
        return utc.toOffsetFromUtc(like.offsetFromUtc());
    case Qt::TimeZone:
        return utc.toTimeZone(like.timeZone());
    case Qt::LocalTime:
    default:
        return utc.toLocalTime();
    }
}

bool secondPeriod(const QString &code, qint64 t, qint64 &start, qint64 &end, bool &isSecondCode)
{
    // isSecondCode tells the caller that the code belongs here even when it is malformed, so that
    // "s0" or "sx" fails at once and is not tried on the SDK.
    isSecondCode = code.size() > 1 && code.at(0) == QLatin1Char('s');
    if (!isSecondCode)
        return false;
    bool ok = false;
    const int n = code.midRef(1).toInt(&ok, 10);
    if (!ok || n <= 0)
        return false;
    const qint64 minute = floorDiv(t, 60000) * 60000;
    const qint64 second = (t - minute) / 1000;
    // For "s15" at 47 seconds past the minute, 47 - 47 % 15 = 45, so the period starts at second
    // 45 and ends 15 seconds later.
    start = minute + (second - second % n) * 1000;
    end = start + qint64(n) * 1000;
    return true;
}

} // namespace

namespace candleperiods {

// The caller's start and end are written only on success.
bool sdkCandle(IBCTimeConverter *conv, qint64 t, BCTimeFrameUnit unit, int size, qint64 &start, qint64 &end)
{
    if (!conv)
        return false;
    const DATE local = conv->convert(msToOleDate(t), IBCTimeConverter::UTC, IBCTimeConverter::EST);
    DATE s = 0;
    DATE e = 0;
    if (!quotesmgr::CandlePeriod::getCandle(local, unit, size, kTradingDayOffset, 0, s, e))
        return false;
    start = oleDateToMs(conv->convert(s, IBCTimeConverter::EST, IBCTimeConverter::UTC));
    end = oleDateToMs(conv->convert(e, IBCTimeConverter::EST, IBCTimeConverter::UTC));
    return true;
}

bool sdkNonTrading(IBCTimeConverter *conv, qint64 t, int offset, qint64 &end)
{
    if (!conv)
        return false;
    const DATE local = conv->convert(msToOleDate(t), IBCTimeConverter::UTC, IBCTimeConverter::EST);
    DATE e = 0;
    if (!quotesmgr::CandlePeriod::isNonTrading(local, offset, e))
        return false;
    end = oleDateToMs(conv->convert(e, IBCTimeConverter::EST, IBCTimeConverter::UTC));
    return true;
}

} // namespace candleperiods

namespace {

using namespace candleperiods;

// Same round trip as sdkCandle, but for any SDK function that takes a date and an offset and
// returns a span. It fetches the converter itself and uses the caller's offset instead of the
// fixed one.
template <class Fn>
bool tradingSpan(qint64 time, qint64 &start, qint64 &end, int offset, Fn fn)
{
    BCPtr<IBCTimeConverter> conv = converter();
    if (!conv)
        return false;
    const DATE local = conv->convert(msToOleDate(time), IBCTimeConverter::UTC, IBCTimeConverter::EST);
    DATE s = 0;
    DATE e = 0;
    if (!fn(local, offset, s, e))
        return false;
    start = oleDateToMs(conv->convert(s, IBCTimeConverter::EST, IBCTimeConverter::UTC));
    end = oleDateToMs(conv->convert(e, IBCTimeConverter::EST, IBCTimeConverter::UTC));
    return true;
}

// Returns the start of the span holding from, then the end of each following span until one
// reaches to. With spans of length 10, from 3 and to 25 give 0, 10, 20, 30, so the outer values
// can lie outside the range asked for.
template <class Fn>
QList<double> spanBoundaries(qint64 from, qint64 to, int offset, Fn fn)
{
    QList<double> out;
    if (from >= to)
        return out;
    qint64 start = 0;
    qint64 end = 0;
    if (!tradingSpan(from, start, end, offset, fn))
        return out;
    out << double(start) << double(end);
    qint64 last = end;
    while (last < to) {
        // Each end is used as a time inside the next span. An end that does not advance stops the
        // walk, which would otherwise never finish.
        if (!tradingSpan(last, start, end, offset, fn) || end <= last)
            break;
        out << double(end);
        last = end;
    }
    return out;
}

} // namespace

using namespace candleperiods;

double msToOleDate(qint64 ms)
{
    // Whole days plus the fraction of the day, as the SDK's date utilities build it.
    const qint64 day = floorDiv(ms, kMsPerDay);
    // floorDiv keeps this between 0 and 86399999 for negative ms too, so the fraction is added
    // forwards from the start of the day.
    const qint64 msOfDay = ms - day * kMsPerDay;
    return double(day + kOleEpochDay) + double(msOfDay) / double(kMsPerDay);
}

qint64 oleDateToMs(double oleDate)
{
    const double dayPart = std::trunc(oleDate);
    // The fraction is seldom exact in binary, so it is rounded to the nearest millisecond;
    // truncating could lose one. The absolute value makes the time of day count forwards even when
    // the date is negative: 25569.5 gives 43200000.
    qint64 msOfDay = std::llround(std::fabs(oleDate - dayPart) * double(kMsPerDay));
    qint64 day = qint64(dayPart);
    if (msOfDay >= kMsPerDay) {
        msOfDay -= kMsPerDay;
        day += 1;
    }
    return (day - kOleEpochDay) * kMsPerDay + msOfDay;
}

void installPeriodTimeConverter(IBCTimeConverter *conv)
{
    // The new reference is taken before the old one is released, so installing the same converter
    // twice cannot destroy it. Null is allowed: the next call of converter() then creates the
    // SDK's own again.
    if (conv)
        conv->addRef();
    IBCTimeConverter *old = nullptr;
    {
        QMutexLocker lock(&converterMutex);
        old = installedConverter;
        installedConverter = conv;
    }
    // Released outside the lock, so that whatever the last release sets off does not run with the
    // mutex held.
    if (old)
        old->release();
}

bool periodBoundsAt(qint64 time, qint64 &start, qint64 &end, const QString &code)
{
    bool isSecondCode = false;
    if (secondPeriod(code, time, start, end, isSecondCode))
        return true;
    if (isSecondCode)
        return false;
    BCTimeFrameUnit unit = UnitTick;
    int size = 0;
    if (!quotesmgr::CandlePeriod::parsePeriod(code.toLatin1().constData(), unit, size))
        return false;
    // The temporary returned by converter() lives until the call has finished, which keeps the raw
    // pointer valid throughout.
    return sdkCandle(converter(), time, unit, size, start, end);
}

bool periodBounds(const QDateTime &time, qint64 &start, qint64 &end, const QString &code)
{
    if (!time.isValid())
        return false;
    return periodBoundsAt(time.toMSecsSinceEpoch(), start, end, code);
}

// An invalid time gives an invalid result, and a code without a period gives the time back
// unchanged. A caller that must tell that failure from a time already on a boundary should use
// periodBounds.
QDateTime periodStart(const QDateTime &time, const QString &code)
{
    if (!time.isValid())
        return QDateTime();
    qint64 start = 0;
    qint64 end = 0;
    if (!periodBounds(time.toUTC(), start, end, code))
        return time;
    return inSpecOf(start, time);
}

QDateTime periodEnd(const QDateTime &time, const QString &code)
{
    if (!time.isValid())
        return QDateTime();
    qint64 start = 0;
    qint64 end = 0;
    if (!periodBounds(time.toUTC(), start, end, code))
        return time;
    return inSpecOf(end, time);
}

// end is written only when the result is true.
bool isNonTradingTime(qint64 time, int offset, qint64 &end)
{
    return sdkNonTrading(converter(), time, offset, end);
}

bool tradingMonthOf(qint64 time, qint64 &start, qint64 &end, int offset)
{
    return tradingSpan(time, start, end, offset, &quotesmgr::CandlePeriod::getTradingMonth);
}

bool tradingYearOf(qint64 time, qint64 &start, qint64 &end, int offset)
{
    return tradingSpan(time, start, end, offset, &quotesmgr::CandlePeriod::getTradingYear);
}

QList<double> dailyPeriodBoundaries(qint64 from, qint64 to)
{
    static const QString day = QStringLiteral("D1");
    QList<double> out;
    if (from >= to)
        return out;
    qint64 start = 0;
    qint64 end = 0;
    qint64 cursor = from;
    if (periodBoundsAt(from, start, end, day)) {
        out << double(start) << double(end);
        cursor = end;
    }
    // If from had no period, the cursor is still at from; the lookup is tried once more there and
    // a second failure leaves the list empty.
    while (cursor < to) {
        if (!periodBoundsAt(cursor, start, end, day) || end <= cursor)
            break;
        out << double(end);
        cursor = end;
    }
    return out;
}

QList<double> periodBoundariesA(qint64 from, qint64 to, int offset)
{
    return spanBoundaries(from, to, offset, &quotesmgr::CandlePeriod::getTradingMonth);
}

QList<double> periodBoundariesB(qint64 from, qint64 to, int offset)
{
    return spanBoundaries(from, to, offset, &quotesmgr::CandlePeriod::getTradingYear);
}


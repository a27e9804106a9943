/*
 * Finds the candle period that holds a time, and tells whether a time falls in a non-trading
 * break, while remembering the last answers. The constructor sorts the interval code into second
 * codes, which need arithmetic alone, and the other codes, which go to the candle-period
 * utilities. A lookup tries the cached period, then stepping inside the trading day, then the
 * utilities. Lookups change the caches, so threads must not share a cursor without locking.
 */
#include "marketdata/PeriodCursor.h"

#include "marketdata/CandlePeriodsSdk.h"
#include "platform/brokerconnect/IBCTimeConverter.h"
#include "platform/brokerconnect/QuotesMgr.h"

using namespace candleperiods;

namespace {
constexpr qint64 kMsPerDay = 86400000;
constexpr int kTradingDayOffset = -7;

// Rounds toward minus infinity, where C++ division rounds toward zero: floorDiv(-1, 60000) is -1,
// not 0, so a negative time still lands in the period that holds it.
qint64 floorDiv(qint64 a, qint64 b)
{
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}
} // namespace

PeriodCursor::PeriodCursor(const QString &code)
{
    // The cursor keeps this reference until its destructor releases it, which is why copying is
    // disabled.
    m_converter = converter().detach();
    if (code.size() > 1 && code.at(0) == QLatin1Char('s')) {
        bool ok = false;
        const int n = code.midRef(1).toInt(&ok, 10);
        m_valid = ok && n > 0;
        m_seconds = m_valid ? n : 0;
        return;
    }
    BCTimeFrameUnit unit = UnitTick;
    int size = 0;
    if (!quotesmgr::CandlePeriod::parsePeriod(code.toLatin1().constData(), unit, size))
        return;
    m_valid = true;
    m_unit = unit;
    m_size = size;
    if (unit == UnitMinute && size > 0)
        m_unitLength = qint64(size) * 60000;
    else if (unit == UnitHour && size > 0)
        m_unitLength = qint64(size) * 3600000;
    // Only lengths that divide the hour or the day evenly can be stepped: m5 and H4 qualify, m7
    // and H5 leave m_nominal at 0.
    if (unit == UnitMinute && m_unitLength > 0 && 3600000 % m_unitLength == 0)
        m_nominal = m_unitLength;
    else if (unit == UnitHour && m_unitLength > 0 && kMsPerDay % m_unitLength == 0)
        m_nominal = m_unitLength;
}

PeriodCursor::~PeriodCursor()
{
    if (m_converter)
        m_converter->release();
}

bool PeriodCursor::sdkPeriod(qint64 t, int unit, int size, qint64 &start, qint64 &end)
{
    return sdkCandle(m_converter, t, BCTimeFrameUnit(unit), size, start, end);
}

bool PeriodCursor::loadDay(qint64 t)
{
    m_dayTiled = false;
    m_hasDay = sdkPeriod(t, UnitDay, 1, m_dayStart, m_dayEnd) && m_dayStart <= t && t < m_dayEnd;
    return m_hasDay;
}

bool PeriodCursor::periodAt(qint64 t, qint64 &start, qint64 &end, bool *reusable)
{
    if (reusable)
        *reusable = false;
    if (!m_valid)
        return false;
    if (m_seconds > 0) {
        // For s15 and t = 97500, minute is 60000 and second is 37, so the period is [90000,
        // 105000).
        const qint64 minute = floorDiv(t, 60000) * 60000;
        const qint64 second = (t - minute) / 1000;
        start = minute + (second - second % m_seconds) * 1000;
        end = start + qint64(m_seconds) * 1000;
        if (reusable)
            *reusable = true;
        return true;
    }
    if (m_hasPeriod && t >= m_start && t < m_end) {
        start = m_start;
        end = m_end;
        if (reusable)
            *reusable = true;
        return true;
    }
    if (m_nominal > 0) {
        if (!(m_hasDay && t >= m_dayStart && t < m_dayEnd))
            loadDay(t);
        if (m_hasDay && m_dayTiled) {
            m_start = m_dayStart + floorDiv(t - m_dayStart, m_nominal) * m_nominal;
            m_end = m_start + m_nominal;
            m_hasPeriod = true;
            start = m_start;
            end = m_end;
            if (reusable)
                *reusable = true;
            return true;
        }
    }
    // A failed call may have overwritten m_start and m_end, so the cached period is dropped.
    if (!sdkPeriod(t, m_unit, m_size, m_start, m_end)) {
        m_hasPeriod = false;
        return false;
    }
    // Keep only a period that holds t and has its regular length: around the end of
    // daylight saving the utilities answer minutes and hours of the repeated hour with
    // periods that overlap their neighbours, and those must be asked for every time.
    m_hasPeriod = m_start <= t && t < m_end && (m_unitLength == 0 || m_end - m_start == m_unitLength);
    if (reusable)
        *reusable = m_hasPeriod;
    // One regular answer on the grid of a 24-hour day lets later times of that day be stepped.
    // With m15 and a day start of 22:00, 22:37 gives floorDiv(37 min, 15 min) = 2, so 22:30 to
    // 22:45.
    if (m_nominal > 0 && m_hasDay && m_dayEnd - m_dayStart == kMsPerDay && m_end - m_start == m_nominal
        && (m_start - m_dayStart) % m_nominal == 0)
        m_dayTiled = true;
    start = m_start;
    end = m_end;
    return true;
}

bool PeriodCursor::isNonTrading(qint64 t)
{
    if (m_hasNt && t >= m_ntFrom && t < m_ntTo)
        return m_ntValue;
    qint64 breakEnd = 0;
    if (sdkNonTrading(m_converter, t, kTradingDayOffset, breakEnd)) {
        m_hasNt = breakEnd > t;
        // The range starts at t because nothing is known about earlier times; going back in time
        // misses the cache.
        m_ntFrom = t;
        m_ntTo = breakEnd;
        m_ntValue = true;
        return true;
    }
    // Trading now: the break begins with a trading day, so the rest of this trading day
    // trades too when its last millisecond does.
    qint64 dayStart = 0;
    qint64 dayEnd = 0;
    qint64 ignored = 0;
    m_hasNt = sdkPeriod(t, UnitDay, 1, dayStart, dayEnd) && t < dayEnd
              && !sdkNonTrading(m_converter, dayEnd - 1, kTradingDayOffset, ignored);
    m_ntFrom = t;
    m_ntTo = dayEnd;
    m_ntValue = false;
    return false;
}

/*
 * Maps a bar interval to a period kind and serves that kind's boundary times from one stored list
 * per kind. breakTimes() gets the key from periodKey(), returns the stored list if it encloses the
 * request, and otherwise computes a list that replaces the old one.
 */
#include "chartwindow/SessionBreakCache.h"

#include "marketdata/CandlePeriods.h"

#include <QRegularExpression>

namespace {

// Trading months and years start at 17:00 New York time, the broker's day change.
constexpr int kTradingDayOffset = -7;

QList<double> periodBoundaries(const QString &key, qint64 from, qint64 to)
{
    if (key == QLatin1String("D1"))
        return dailyPeriodBoundaries(from, to);
    if (key == QLatin1String("M1"))
        return periodBoundariesA(from, to, kTradingDayOffset);
    if (key == QLatin1String("Y1"))
        return periodBoundariesB(from, to, kTradingDayOffset);
    return QList<double>();
}

} // namespace

SessionBreakCache::SessionBreakCache() : m_boundaries(periodBoundaries) {}

SessionBreakCache::SessionBreakCache(Boundaries boundaries) : m_boundaries(std::move(boundaries)) {}

QString SessionBreakCache::periodKey(const QString &interval)
{
    // Case matters: "m5" holds a small m and gives D1, while "M1" matches nothing here and falls
    // through to the month test below.
    static const QRegularExpression intraday(QStringLiteral("(t|s|m|H)"));
    if (interval.contains(intraday))
        return QStringLiteral("D1");
    if (interval.startsWith(QLatin1Char('D')))
        return QStringLiteral("M1");
    if (interval.startsWith(QLatin1Char('W')) || interval.startsWith(QLatin1Char('M')))
        return QStringLiteral("Y1");
    return QString();
}

QList<double> SessionBreakCache::breakTimes(qint64 from, qint64 to, const QString &interval)
{
    const QString key = periodKey(interval);
    if (key.isEmpty())
        return QList<double>();
    // With a stored list running from 100 to 500, a request for 150 to 400 returns the whole list,
    // times outside the request included; 150 to 600 computes again.
    const auto it = m_cache.constFind(key);
    if (it != m_cache.constEnd() && !it->isEmpty() && it->constFirst() <= double(from)
        && it->constLast() >= double(to))
        return *it;
    ++m_computations;
    const QList<double> times = m_boundaries(key, from, to);
    // An empty result is stored too, but the test above rejects empty lists, so the next call
    // computes again.
    m_cache.insert(key, times);
    return times;
}

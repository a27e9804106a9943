#pragma once

#include <QList>
#include <QMap>
#include <QString>

#include <functional>

// The times (ms) at which trading periods start or end over a chart's bars, for its
// session-break lines: day boundaries on intraday charts, trading months on daily charts and
// trading years on weekly and monthly charts. One list per period kind is kept and reused
// while it covers the bars, so a tick inside the covered range costs a lookup.
class SessionBreakCache
{
public:
    // The boundaries of `key`'s periods over [from, to]; replaceable for tests.
    using Boundaries = std::function<QList<double>(const QString &key, qint64 from, qint64 to)>;

    SessionBreakCache();
    explicit SessionBreakCache(Boundaries boundaries);

    // "D1" for intraday codes (t, s, m, H), "M1" for day codes, "Y1" for week and month
    // codes; empty for any other.
    static QString periodKey(const QString &interval);

    // The break times over [from, to] for the interval; empty for an interval without breaks.
    QList<double> breakTimes(qint64 from, qint64 to, const QString &interval);

    QList<double> cached(const QString &key) const { return m_cache.value(key); }
    // How many times the boundaries were computed (not taken from the cache).
    int computations() const { return m_computations; }

private:
    Boundaries m_boundaries;
    QMap<QString, QList<double>> m_cache;
    int m_computations = 0;
};

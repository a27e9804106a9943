#pragma once

#include "platform/simbroker/SimHistory.h"

#include <QHash>
#include <QVector>

#include <mutex>

namespace simbroker {

class PriceCursor;

// Keeps the finished bars the history walk has built, so that a request for the same bars
// again (a chart or an API client asking for the latest few thousand, over and over) builds
// only what is new since: the bar in progress and the bars finished meanwhile. Finished bars
// never change, so the answer is the one HistoryBuilder::bars() gives. Thread-safe.
class BarCache
{
public:
    // At most this many bars per run, and runs kept (the least recently used go first).
    explicit BarCache(int maxBarsPerRun = 12000, int maxRuns = 24);

    // HistoryBuilder::bars() for the instrument numbered `instrument`, whose model the
    // cursor walks.
    QVector<SimBar> bars(PriceCursor &cursor, int instrument, int unit, int size, qint64 fromMs, qint64 toMs,
                         qint64 nowMs, int maxBars, bool includeWeekends);

    void clear();
    int runCount() const;
    // Bars built by the last call, for tests and benchmarks.
    int lastBuilt() const { return m_lastBuilt; }

private:
    // Consecutive finished bars of one walk, ascending: walking back from any instant in
    // [starts.first(), newestEnd) yields exactly those whose start is at or before it.
    struct Run
    {
        QVector<qint64> starts;
        QVector<SimBar> bars;
        qint64 newestEnd = 0;
        quint64 used = 0;
    };
    struct Built
    {
        qint64 start = 0;
        qint64 end = 0;
        SimBar bar;
    };
    static quint64 keyOf(int instrument, int unit, int size, bool includeWeekends);
    void trim(Run &run) const;
    void evict();
    // A vector to answer in: one a former answer left (its memory is already the process's),
    // or a new one.
    QVector<SimBar> takeSpare();
    void keepSpare(const QVector<SimBar> &answer);

    const int m_maxBarsPerRun;
    const int m_maxRuns;
    mutable std::mutex m_mutex;
    QHash<quint64, Run> m_runs;
    QVector<QVector<SimBar>> m_spares; // answers handed out; free again once nobody holds them
    quint64 m_clock = 0;
    int m_lastBuilt = 0;
};

} // namespace simbroker

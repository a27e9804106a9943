#include "platform/simbroker/BarCache.h"

#include "platform/simbroker/HistoryBuilder.h"
#include "platform/simbroker/PriceModel.h"

#include <algorithm>

namespace simbroker {

BarCache::BarCache(int maxBarsPerRun, int maxRuns) : m_maxBarsPerRun(std::max(1, maxBarsPerRun)), m_maxRuns(std::max(1, maxRuns))
{
}

quint64 BarCache::keyOf(int instrument, int unit, int size, bool includeWeekends)
{
    return (quint64(quint32(instrument)) << 32) | (quint64(quint16(size)) << 8) | (quint64(quint8(unit)) << 1)
           | (includeWeekends ? 1u : 0u);
}

void BarCache::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_runs.clear();
}

int BarCache::runCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_runs.size();
}

QVector<SimBar> BarCache::takeSpare()
{
    for (int i = 0; i < m_spares.size(); ++i) {
        if (m_spares.at(i).isDetached()) {
            QVector<SimBar> spare = m_spares.takeAt(i);
            spare.resize(0);
            return spare;
        }
    }
    return QVector<SimBar>();
}

void BarCache::keepSpare(const QVector<SimBar> &answer)
{
    // As many as answers are usually on their way at once.
    constexpr int maxSpares = 16;
    if (m_spares.size() < maxSpares && answer.capacity() >= 1024)
        m_spares.append(answer);
}

QVector<SimBar> BarCache::bars(PriceCursor &cursor, int instrument, int unit, int size, qint64 fromMs, qint64 toMs,
                               qint64 nowMs, int maxBars, bool includeWeekends)
{
    if (maxBars <= 0 || unit == UnitTick)
        return QVector<SimBar>();
    std::lock_guard<std::mutex> lock(m_mutex);
    Run &run = m_runs[keyOf(instrument, unit, size, includeWeekends)];
    run.used = ++m_clock;
    if (nowMs < run.newestEnd) {
        // The clock went back: bars finished then may be unfinished now.
        run = Run();
        run.used = m_clock;
    }
    const qint64 lowest = HistoryBuilder::lowestOf(fromMs);
    qint64 t = std::min(toMs, nowMs);

    QVector<Built> above; // built before reaching the run, newest first
    QVector<Built> below; // built after leaving the run's oldest bar, newest first
    int runFrom = 0, runTo = -1; // the stretch of the run the answer takes, ascending
    int count = 0;
    bool reachedRun = false;
    bool leftRun = false;
    while (count < maxBars && t >= lowest) {
        if (!run.starts.isEmpty() && t >= run.starts.constFirst() && t < run.newestEnd) {
            // The run answers from here down to its oldest bar.
            reachedRun = true;
            runTo = int(std::upper_bound(run.starts.constBegin(), run.starts.constEnd(), t) - run.starts.constBegin()) - 1;
            runFrom = runTo + 1;
            bool stopped = false;
            while (runFrom > 0 && count < maxBars) {
                if (run.starts.at(runFrom - 1) < lowest) {
                    stopped = true;
                    break;
                }
                --runFrom;
                ++count;
            }
            if (stopped || count >= maxBars || runFrom > 0)
                break;
            t = run.starts.constFirst() - 1;
            leftRun = true;
            continue;
        }
        const HistoryBuilder::Step s = HistoryBuilder::step(cursor, unit, size, t, lowest, nowMs, includeWeekends);
        if (s.stop)
            break;
        if (s.hasBar) {
            ++count;
            (leftRun ? below : above).append(Built{s.start, s.end, s.bar});
        }
        t = s.next;
    }
    m_lastBuilt = above.size() + below.size();

    // The answer, oldest first, in one piece of memory used before where there is one.
    QVector<SimBar> out = takeSpare();
    out.reserve(count);
    for (int i = below.size() - 1; i >= 0; --i)
        out.append(below.at(i).bar);
    if (runTo >= runFrom) {
        const int at = out.size();
        out.resize(at + runTo - runFrom + 1);
        std::copy(run.bars.constBegin() + runFrom, run.bars.constBegin() + runTo + 1, out.begin() + at);
    }
    for (int i = above.size() - 1; i >= 0; --i)
        out.append(above.at(i).bar);
    keepSpare(out);

    // Only finished bars are kept; they are the oldest of what was built above the run.
    int unfinished = 0;
    while (unfinished < above.size() && above.at(unfinished).end > nowMs)
        ++unfinished;
    if (reachedRun) {
        if (!below.isEmpty()) {
            QVector<qint64> starts;
            QVector<SimBar> bars;
            starts.reserve(below.size() + run.starts.size());
            bars.reserve(below.size() + run.bars.size());
            for (int i = below.size() - 1; i >= 0; --i) {
                starts.append(below.at(i).start);
                bars.append(below.at(i).bar);
            }
            starts += run.starts;
            bars += run.bars;
            run.starts.swap(starts);
            run.bars.swap(bars);
        }
        // Newer bars join only as one unbroken stretch from the run's newest on.
        for (int i = above.size() - 1; i >= unfinished; --i) {
            run.starts.append(above.at(i).start);
            run.bars.append(above.at(i).bar);
            run.newestEnd = above.at(i).end;
        }
    } else if (unfinished < above.size()) {
        const qint64 newestEnd = above.at(unfinished).end;
        // A walk that never met the run replaces it when it is newer.
        if (run.starts.isEmpty() || newestEnd >= run.newestEnd) {
            run.starts.clear();
            run.bars.clear();
            for (int i = above.size() - 1; i >= unfinished; --i) {
                run.starts.append(above.at(i).start);
                run.bars.append(above.at(i).bar);
            }
            run.newestEnd = newestEnd;
        }
    }
    trim(run);
    if (run.starts.isEmpty())
        m_runs.remove(keyOf(instrument, unit, size, includeWeekends));
    evict();
    return out;
}

void BarCache::trim(Run &run) const
{
    const int excess = run.starts.size() - m_maxBarsPerRun;
    if (excess > 0) {
        run.starts.remove(0, excess);
        run.bars.remove(0, excess);
    }
}

void BarCache::evict()
{
    while (m_runs.size() > m_maxRuns) {
        auto oldest = m_runs.begin();
        for (auto it = m_runs.begin(); it != m_runs.end(); ++it) {
            if (it->used < oldest->used)
                oldest = it;
        }
        m_runs.erase(oldest);
    }
}

} // namespace simbroker

#include "scripting/ScriptWatchdog.h"

#include "scripting/RunningScriptRecord.h"

#include <QJSEngine>

#if defined(Q_OS_LINUX) || defined(Q_OS_FREEBSD) || defined(Q_OS_NETBSD) || defined(Q_OS_OPENBSD)
#include <pthread.h>
#include <time.h>
#define VANTOREL_THREAD_CPU_CLOCK 1
#endif

namespace {

constexpr std::chrono::milliseconds kRearm(50);

// The calling thread's CPU clock (the system numbers them below zero); none where there is
// none, and the steady clock stands in.
ScriptWatchdog::ThreadClock thisThreadClock()
{
#ifdef VANTOREL_THREAD_CPU_CLOCK
    clockid_t clock;
    if (pthread_getcpuclockid(pthread_self(), &clock) == 0)
        return {true, qint64(clock)};
#endif
    return {false, 0};
}

// The time of a thread's clock; from any thread. Where it cannot be read, `otherwise`.
std::chrono::nanoseconds timeOf(const ScriptWatchdog::ThreadClock &clock, std::chrono::nanoseconds otherwise)
{
#ifdef VANTOREL_THREAD_CPU_CLOCK
    if (clock.valid) {
        timespec now;
        if (clock_gettime(clockid_t(clock.id), &now) != 0)
            return otherwise;
        return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
    }
#else
    Q_UNUSED(otherwise);
#endif
    return std::chrono::steady_clock::now().time_since_epoch();
}

} // namespace

ScriptWatchdog &ScriptWatchdog::instance()
{
    static ScriptWatchdog watchdog;
    return watchdog;
}

ScriptWatchdog::ScriptWatchdog(std::chrono::milliseconds grace)
    : m_grace(grace), m_thread([this] { watch(); })
{
}

ScriptWatchdog::~ScriptWatchdog()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

quint64 ScriptWatchdog::arm(QJSEngine *engine, int milliseconds)
{
    QByteArray script;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_record)
            script = m_record->runningName();
    }
    return arm(engine, milliseconds, script);
}

quint64 ScriptWatchdog::arm(QJSEngine *engine, int milliseconds, const QByteArray &script)
{
    const ThreadClock clock = thisThreadClock();
    const Duration started = timeOf(clock, Duration::zero());
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!script.isEmpty() && m_frozenScripts.count(script))
        return 0;
    const quint64 ticket = m_next++;
    const Clock::time_point limit = Clock::now() + std::chrono::milliseconds(milliseconds);
    m_runs.emplace(ticket, Run{engine, script, limit, started, started, clock, false, false});
    m_wake.notify_all();
    return ticket;
}

ScriptWatchdog::Duration ScriptWatchdog::overrunOf(const Run &run, Duration now) const
{
    if (!run.fired || now <= run.limitAt)
        return Duration::zero();
    return now - run.limitAt;
}

void ScriptWatchdog::freeze(Run &run)
{
    run.frozen = true;
    ++m_frozen;
    writeMark();
    if (!run.script.isEmpty() && m_frozenScripts.insert(run.script).second && m_record)
        m_record->addOverran(run.script);
}

bool ScriptWatchdog::disarm(quint64 ticket)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_runs.find(ticket);
    if (it == m_runs.end())
        return false;
    Run &run = it->second;
    const bool fired = run.fired;
    if (fired && !run.script.isEmpty()) {
        // Disarmed by the thread that ran it: its clock is this thread's.
        Duration &total = m_overruns[run.script];
        total += overrunOf(run, timeOf(run.threadClock, run.limitAt));
        // Past the grace between two looks of the watchdog: frozen all the same, and listed.
        if (!run.frozen && total >= m_grace && m_frozenScripts.insert(run.script).second && m_record)
            m_record->addOverran(run.script);
    }
    // It ended after all: no longer running frozen (the script stays listed).
    if (run.frozen) {
        --m_frozen;
        writeMark();
    }
    m_runs.erase(it);
    return fired;
}

bool ScriptWatchdog::isFrozen(quint64 ticket)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_runs.find(ticket);
    return it != m_runs.end() && it->second.frozen;
}

bool ScriptWatchdog::isFrozen(const QByteArray &script)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_frozenScripts.count(script) > 0;
}

std::chrono::milliseconds ScriptWatchdog::overrunOf(const QByteArray &script)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_overruns.find(script);
    Duration total = found == m_overruns.end() ? Duration::zero() : found->second;
    for (const auto &entry : m_runs)
        if (entry.second.script == script)
            total += overrunOf(entry.second, timeOf(entry.second.threadClock, entry.second.limitAt));
    return std::chrono::duration_cast<std::chrono::milliseconds>(total);
}

std::chrono::milliseconds ScriptWatchdog::grace()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::chrono::duration_cast<std::chrono::milliseconds>(m_grace);
}

void ScriptWatchdog::setGrace(std::chrono::milliseconds grace)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_grace = grace;
    }
    // A run already past the new grace is frozen at the next look.
    m_wake.notify_all();
}

void ScriptWatchdog::setOverrunMark(volatile char *mark)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_record = nullptr;
    m_mark = mark;
    writeMark();
}

void ScriptWatchdog::setRecord(RunningScriptRecord *record)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_record = record;
    m_mark = record ? record->overrunMark() : nullptr;
    writeMark();
    if (record)
        for (const QByteArray &script : m_frozenScripts)
            record->addOverran(script);
}

void ScriptWatchdog::writeMark()
{
    if (m_mark)
        *m_mark = m_frozen > 0 ? 1 : 0;
}

void ScriptWatchdog::watch()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_quit) {
        Clock::time_point next = Clock::time_point::max();
        const Clock::time_point now = Clock::now();
        for (auto &entry : m_runs) {
            Run &run = entry.second;
            if (run.deadline <= now) {
                // Its overrun counts from here, in its thread's own time.
                if (!run.fired)
                    run.limitAt = timeOf(run.threadClock, run.startedAt);
                // Once fired, the interruption is set again until the run is disarmed: an
                // engine that let a script's handler clear it would hand the script back. The
                // overrun is looked at as often.
                run.engine->setInterrupted(true);
                run.fired = true;
                run.deadline = now + kRearm;
            }
            if (run.fired && !run.frozen) {
                Duration overrun = overrunOf(run, timeOf(run.threadClock, run.limitAt));
                if (!run.script.isEmpty()) {
                    const auto before = m_overruns.find(run.script);
                    if (before != m_overruns.end())
                        overrun += before->second;
                }
                if (overrun >= m_grace)
                    freeze(run);
            }
            if (run.deadline < next)
                next = run.deadline;
        }
        if (next == Clock::time_point::max())
            m_wake.wait(lock);
        else
            m_wake.wait_until(lock, next);
    }
}

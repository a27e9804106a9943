#include "scripting/ScriptWatchdog.h"

#include <QJSEngine>

namespace {

constexpr std::chrono::milliseconds kRearm(50);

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
    std::lock_guard<std::mutex> lock(m_mutex);
    const quint64 ticket = m_next++;
    const Clock::time_point limit = Clock::now() + std::chrono::milliseconds(milliseconds);
    m_runs.emplace(ticket, Run{engine, limit, limit + m_grace, false, false});
    m_wake.notify_all();
    return ticket;
}

bool ScriptWatchdog::disarm(quint64 ticket)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_runs.find(ticket);
    if (it == m_runs.end())
        return false;
    const bool fired = it->second.fired;
    // It ended after all: slow, not frozen.
    if (it->second.frozen) {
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

void ScriptWatchdog::setOverrunMark(volatile char *mark)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_mark = mark;
    writeMark();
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
                // Once fired, the interruption is set again until the run is disarmed: an
                // engine that let a script's handler clear it would hand the script back.
                run.engine->setInterrupted(true);
                run.fired = true;
                run.deadline = now + kRearm;
            }
            if (run.fired && !run.frozen && run.frozenAt <= now) {
                run.frozen = true;
                ++m_frozen;
                writeMark();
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

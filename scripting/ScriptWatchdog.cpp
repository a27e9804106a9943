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

ScriptWatchdog::ScriptWatchdog()
    : m_thread([this] { watch(); })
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
    m_runs.emplace(ticket, Run{engine, Clock::now() + std::chrono::milliseconds(milliseconds), false});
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
    m_runs.erase(it);
    return fired;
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
            if (run.deadline < next)
                next = run.deadline;
        }
        if (next == Clock::time_point::max())
            m_wake.wait(lock);
        else
            m_wake.wait_until(lock, next);
    }
}

#pragma once

#include <QtGlobal>

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

class QJSEngine;

// Stops a script that runs too long. Scripts run on the GUI thread, so the clock has to run
// elsewhere: one thread waits for the earliest deadline and interrupts that engine through
// QJSEngine::setInterrupted, the one engine call that may come from another thread. A fired
// run stays interrupted until its owner disarms it, after the engine has returned.
class ScriptWatchdog
{
public:
    static ScriptWatchdog &instance();

    ScriptWatchdog();
    ~ScriptWatchdog();
    ScriptWatchdog(const ScriptWatchdog &) = delete;
    ScriptWatchdog &operator=(const ScriptWatchdog &) = delete;

    // Starts the clock for one run; the ticket goes back to disarm.
    quint64 arm(QJSEngine *engine, int milliseconds);
    // Stops the clock; true when the engine was interrupted. After this returns the watchdog
    // no longer touches the engine.
    bool disarm(quint64 ticket);

private:
    using Clock = std::chrono::steady_clock;
    struct Run {
        QJSEngine *engine;
        Clock::time_point deadline; // the limit, then the next time the interruption is set again
        bool fired;
    };

    void watch();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::map<quint64, Run> m_runs;
    quint64 m_next = 1;
    bool m_quit = false;
    std::thread m_thread;
};

#pragma once

#include <QtGlobal>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

class QJSEngine;

// Stops a script that runs too long. Scripts run on the GUI thread, so the clock has to run
// elsewhere: one thread waits for the earliest deadline and interrupts that engine through
// QJSEngine::setInterrupted, the one engine call that may come from another thread. A fired
// run stays interrupted until its owner disarms it, after the engine has returned.
//
// The engine sees the interruption only between steps of the script: one call of a built-in
// (a regular expression that backtracks, a walk of a huge object) runs on until it ends. A run
// still going overrunGrace after its limit is taken as frozen, and the overrun mark says so
// while it lasts, so that a program ended then (a kill of the frozen window) can tell the next
// start which script froze it.
class ScriptWatchdog
{
public:
    // Past its limit this long, an interrupted run is frozen: long enough for one walk of the
    // bound the guards give a built-in to end (a few seconds), short enough that a run of the
    // longest limit is marked well within half a minute of its start.
    static constexpr std::chrono::milliseconds overrunGrace{10000};

    static ScriptWatchdog &instance();

    explicit ScriptWatchdog(std::chrono::milliseconds grace = overrunGrace);
    ~ScriptWatchdog();
    ScriptWatchdog(const ScriptWatchdog &) = delete;
    ScriptWatchdog &operator=(const ScriptWatchdog &) = delete;

    // Starts the clock for one run; the ticket goes back to disarm.
    quint64 arm(QJSEngine *engine, int milliseconds);
    // Stops the clock; true when the engine was interrupted. After this returns the watchdog
    // no longer touches the engine.
    bool disarm(quint64 ticket);
    // Whether the run is taken as frozen: interrupted, and still armed past its limit and the
    // grace.
    bool isFrozen(quint64 ticket);

    // The byte set to 1 while some run is frozen and to 0 once none is (it ended after all);
    // null for none. Written from the watchdog's thread: it must stay valid until replaced.
    void setOverrunMark(volatile char *mark);

private:
    using Clock = std::chrono::steady_clock;
    struct Run {
        QJSEngine *engine;
        Clock::time_point deadline; // the limit, then the next time the interruption is set again
        Clock::time_point frozenAt; // the limit and the grace: still running then, it is frozen
        bool fired;
        bool frozen;
    };

    void watch();
    void writeMark();

    const std::chrono::milliseconds m_grace;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::map<quint64, Run> m_runs;
    quint64 m_next = 1;
    int m_frozen = 0;
    volatile char *m_mark = nullptr;
    bool m_quit = false;
    std::thread m_thread;
};

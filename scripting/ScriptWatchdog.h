#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>

class QJSEngine;
class RunningScriptRecord;

// Stops a script that runs too long. Scripts run on the GUI thread, so the clock has to run
// elsewhere: one thread waits for the earliest deadline and interrupts that engine through
// QJSEngine::setInterrupted, the one engine call that may come from another thread. A fired
// run stays interrupted until its owner disarms it, after the engine has returned.
//
// The engine sees the interruption only between steps of the script: one call of a built-in
// (a regular expression that backtracks, a walk of a huge object) runs on until it ends. What a
// run goes on past its limit is its overrun, counted in the running thread's own time (its CPU
// time where the system gives it): a process stopped (a debugger, Ctrl+Z, a paused machine)
// adds nothing. A script's overruns add up over the whole run of the program; once they come
// to the grace, the script is frozen: the overrun mark says so while it runs, the record lists
// it for the next start to set aside, and it is not run again in this run of the program. Each
// run's overrun is small enough on its own; a script made of many (a study on each of many
// charts) would otherwise hold the program as long as it liked.
class ScriptWatchdog
{
public:
    // Past its limits this long in all, a script is frozen: long enough for a few walks of the
    // bound the guards give a built-in to end (a few seconds each), short enough that a run of
    // the longest limit is marked well within half a minute of its start.
    static constexpr std::chrono::milliseconds overrunGrace{10000};

    static ScriptWatchdog &instance();

    explicit ScriptWatchdog(std::chrono::milliseconds grace = overrunGrace);
    ~ScriptWatchdog();
    ScriptWatchdog(const ScriptWatchdog &) = delete;
    ScriptWatchdog &operator=(const ScriptWatchdog &) = delete;

    // Starts the clock for one run of `script` (a name as the running-script record writes it;
    // empty for a run without a file, whose overrun counts on its own), on the calling thread.
    // The ticket goes back to disarm; 0, and nothing armed, when the script is frozen: it does
    // not run again.
    quint64 arm(QJSEngine *engine, int milliseconds, const QByteArray &script);
    // The same for the script the record (setRecord) names as running; without a record, a run
    // without a file.
    quint64 arm(QJSEngine *engine, int milliseconds);
    // Stops the clock; true when the engine was interrupted. After this returns the watchdog
    // no longer touches the engine.
    bool disarm(quint64 ticket);
    // Whether the run is frozen: interrupted, and still armed once its script's overruns come
    // to the grace.
    bool isFrozen(quint64 ticket);
    // Whether the script's overruns came to the grace: it runs no more.
    bool isFrozen(const QByteArray &script);
    // The script's overruns so far, the running one's included.
    std::chrono::milliseconds overrunOf(const QByteArray &script);

    // The overruns that freeze a script; tests shorten it, the program keeps overrunGrace.
    std::chrono::milliseconds grace();
    void setGrace(std::chrono::milliseconds grace);

    // The byte set to 1 while some run is frozen and to 0 once none is (it ended after all);
    // null for none. Written from the watchdog's thread: it must stay valid until replaced.
    void setOverrunMark(volatile char *mark);
    // The record whose running script names the runs armed without a name, that gets the
    // overrun mark and lists each script as it is frozen; null for none. It must stay valid
    // until replaced.
    void setRecord(RunningScriptRecord *record);

    // A thread's CPU clock, where there is one.
    struct ThreadClock {
        bool valid;
        qint64 id;
    };

private:
    using Clock = std::chrono::steady_clock;
    using Duration = std::chrono::nanoseconds;
    struct Run {
        QJSEngine *engine;
        QByteArray script;
        Clock::time_point deadline; // the limit, then the next time the interruption is set again
        Duration startedAt;         // the running thread's own time when armed
        Duration limitAt;           // and when the limit was reached
        ThreadClock threadClock;    // that clock
        bool fired;
        bool frozen;
    };

    void watch();
    void writeMark();
    Duration overrunOf(const Run &run, Duration now) const;
    void freeze(Run &run);

    Duration m_grace;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::map<quint64, Run> m_runs;
    // The overruns of the runs that ended, per script, and the scripts frozen.
    std::map<QByteArray, Duration> m_overruns;
    std::set<QByteArray> m_frozenScripts;
    quint64 m_next = 1;
    int m_frozen = 0;
    volatile char *m_mark = nullptr;
    RunningScriptRecord *m_record = nullptr;
    bool m_quit = false;
    std::thread m_thread;
};

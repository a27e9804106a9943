#pragma once

#include <QString>
#include <QtGlobal>

#include <chrono>

#ifdef Q_OS_LINUX
#include <time.h>
#endif

namespace vantorel::test {

// The calling thread's own CPU time where the system keeps it, else the steady clock's time:
// what a test that keeps a thread busy past a limit bounds its wait by, so that a fault fails
// it after as much of that thread's time as the check needs, however busy the machine.
inline std::chrono::nanoseconds threadCpuTime()
{
#ifdef Q_OS_LINUX
    timespec now{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) == 0)
        return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
#endif
    return std::chrono::steady_clock::now().time_since_epoch();
}

// This thread's own time since it was made, in milliseconds: what a run that a limit should
// cut short has used. A busy machine stretches the wall clock many times over (a run stopped at
// its limit read 77 s at a load of 48), not the work a thread did.
class ThreadCpuClock
{
public:
    ThreadCpuClock() : m_start(threadCpuTime()) {}
    qint64 usedMs() const
    {
        return qint64(std::chrono::duration_cast<std::chrono::milliseconds>(threadCpuTime() - m_start).count());
    }
    // For a failed check.
    QString text() const { return QStringLiteral("%1 ms of this thread's time").arg(usedMs()); }

private:
    std::chrono::nanoseconds m_start;
};

// Keeps this thread busy until `done` holds or it has used `budget` of its own time more;
// gives `done`'s last answer.
template <typename Done>
bool busyUntil(Done done, std::chrono::nanoseconds budget)
{
    const std::chrono::nanoseconds end = threadCpuTime() + budget;
    while (!done()) {
        if (threadCpuTime() >= end)
            return done();
    }
    return true;
}

} // namespace vantorel::test

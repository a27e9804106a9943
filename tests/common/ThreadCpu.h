#pragma once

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

#include "app/TerminationSignals.h"

#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_UNIX
// The pipe between the handler and the event loop; set once, before any handler runs.
int g_pipe[2] = {-1, -1};

extern "C" void onTerminationSignal(int number)
{
    // Only async-signal-safe calls here. A full pipe already holds a request to end.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    const ssize_t written = ::write(g_pipe[1], &byte, 1);
    (void)written;
    errno = saved;
}

bool setFlags(int fd, bool nonBlocking)
{
    const int fdFlags = ::fcntl(fd, F_GETFD);
    if (fdFlags < 0 || ::fcntl(fd, F_SETFD, fdFlags | FD_CLOEXEC) < 0)
        return false;
    if (!nonBlocking)
        return true;
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) >= 0;
}
#endif

} // namespace

bool TerminationSignals::install()
{
#ifdef Q_OS_UNIX
    if (g_pipe[0] >= 0)
        return true;
    int fds[2];
    if (::pipe(fds) != 0)
        return false;
    // Neither end goes to programs this one starts; the handler never waits on a full pipe.
    if (!setFlags(fds[0], true) || !setFlags(fds[1], true)) {
        ::close(fds[0]);
        ::close(fds[1]);
        return false;
    }
    g_pipe[0] = fds[0];
    g_pipe[1] = fds[1];
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    bool all = true;
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
        // A signal the parent ignores stays ignored: nohup ignores SIGHUP, and a background job
        // of a non-interactive shell SIGINT.
        struct sigaction current = {};
        if (::sigaction(number, nullptr, &current) != 0) {
            all = false;
            continue;
        }
        if (current.sa_handler == SIG_IGN)
            continue;
        all = ::sigaction(number, &action, nullptr) == 0 && all;
    }
    return all;
#else
    return false;
#endif
}

TerminationSignals::TerminationSignals(QObject *parent) : QObject(parent)
{
}

void TerminationSignals::watch()
{
#ifdef Q_OS_UNIX
    if (m_notifier || g_pipe[0] < 0)
        return;
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readPipe);
#endif
}

void TerminationSignals::readPipe()
{
#ifdef Q_OS_UNIX
    unsigned char numbers[16];
    for (;;) {
        const ssize_t count = ::read(g_pipe[0], numbers, sizeof numbers);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return;
        for (ssize_t i = 0; i < count; ++i)
            emit received(numbers[i]);
    }
#endif
}

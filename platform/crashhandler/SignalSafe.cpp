/*
 * Starts a helper process and names the current thread using calls fit for a crashed process. The
 * child is created without atfork handlers, gets an empty signal mask, loses its inherited
 * descriptors from 3 up and then becomes the program.
 */
#include "platform/crashhandler/SignalSafe.h"

#if defined(__linux__)
#include <csignal>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

extern char **environ;
#endif

namespace crashhandler::signalsafe {

#if defined(__linux__)

namespace {

// fork() runs the atfork handlers, which may take locks the crashed thread holds; these
// create the child with the bare system call instead.
pid_t forkWithoutHandlers()
{
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    return ::_Fork();
#else
    return pid_t(::syscall(SYS_clone, SIGCHLD, 0, 0, 0, 0));
#endif
}

void closeInheritedDescriptors()
{
#if defined(SYS_close_range)
    if (::syscall(SYS_close_range, 3u, ~0u, 0u) == 0)
        return;
#endif
    // Slower path for when close_range is absent or refused: with a limit of 1024 it tries 3 to
    // 1023, ignoring those not open.
    const long limit = ::sysconf(_SC_OPEN_MAX);
    for (long fd = 3; fd < (limit > 0 ? limit : 1024); ++fd)
        ::close(int(fd));
}

} // namespace

bool launchDetached(const char *program, const char *const argv[])
{
    const pid_t pid = forkWithoutHandlers();
    if (pid < 0)
        return false;
    if (pid == 0) {
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        closeInheritedDescriptors();
        ::execve(program, const_cast<char *const *>(argv), environ);
        ::_exit(127);
    }
    // True means the child exists; a failed execve shows up just as its exit status 127.
    return true;
}

std::uintptr_t currentThread()
{
    return std::uintptr_t(::syscall(SYS_gettid));
}

#else

bool launchDetached(const char *, const char *const[])
{
    return false;
}

std::uintptr_t currentThread()
{
    return 0;
}

#endif

} // namespace crashhandler::signalsafe

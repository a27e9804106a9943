#include "platform/crashhandler/SignalSafe.h"

#if defined(__linux__)
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

extern char **environ;
#endif

namespace crashhandler::signalsafe {

std::size_t length(const char *text)
{
    std::size_t n = 0;
    while (text && text[n])
        ++n;
    return n;
}

bool append(char *buffer, std::size_t capacity, const char *text)
{
    std::size_t used = length(buffer);
    const std::size_t extra = length(text);
    if (used + extra + 1 > capacity)
        return false;
    for (std::size_t i = 0; i < extra; ++i)
        buffer[used++] = text[i];
    buffer[used] = '\0';
    return true;
}

std::size_t formatHex(char *buffer, std::uintptr_t value)
{
    char digits[2 * sizeof(value)];
    std::size_t count = 0;
    do {
        digits[count++] = "0123456789abcdef"[value & 0xf];
        value >>= 4;
    } while (value);
    std::size_t n = 0;
    buffer[n++] = '0';
    buffer[n++] = 'x';
    while (count)
        buffer[n++] = digits[--count];
    buffer[n] = '\0';
    return n;
}

std::size_t formatDecimal(char *buffer, long long value)
{
    char digits[24];
    std::size_t count = 0;
    // Work on the negative side so that the smallest value does not overflow.
    const bool negative = value < 0;
    long long rest = negative ? value : -value;
    do {
        digits[count++] = char('0' - rest % 10);
        rest /= 10;
    } while (rest);
    std::size_t n = 0;
    if (negative)
        buffer[n++] = '-';
    while (count)
        buffer[n++] = digits[--count];
    buffer[n] = '\0';
    return n;
}

#if defined(__linux__)

bool writeAll(int fd, const char *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (written == 0)
            return false;
        data += written;
        size -= std::size_t(written);
    }
    return true;
}

bool copyFile(int fromFd, int toFd)
{
    char chunk[4096];
    for (;;) {
        const ssize_t got = ::read(fromFd, chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (got == 0)
            return true;
        if (!writeAll(toFd, chunk, std::size_t(got)))
            return false;
    }
}

namespace {

// Fills the buffer from a reading function that may return short counts or fail with EINTR.
template <typename Read>
bool fill(unsigned char *buffer, std::size_t size, Read read)
{
    std::size_t filled = 0;
    while (filled < size) {
        const long got = read(buffer + filled, size - filled);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        filled += std::size_t(got);
    }
    return true;
}

} // namespace

bool randomBytes(unsigned char *buffer, std::size_t size)
{
#if defined(SYS_getrandom)
    if (fill(buffer, size, [](unsigned char *at, std::size_t n) { return ::syscall(SYS_getrandom, at, n, 0); }))
        return true;
#endif
    const int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = fill(buffer, size, [fd](unsigned char *at, std::size_t n) { return long(::read(fd, at, n)); });
    ::close(fd);
    return ok;
}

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
    return true;
}

#else

bool writeAll(int, const char *, std::size_t)
{
    return false;
}

bool copyFile(int, int)
{
    return false;
}

bool randomBytes(unsigned char *, std::size_t)
{
    return false;
}

bool launchDetached(const char *, const char *const[])
{
    return false;
}

#endif

bool writeText(int fd, const char *text)
{
    return writeAll(fd, text, length(text));
}

} // namespace crashhandler::signalsafe

#pragma once

#include <cstddef>
#include <cstdint>

// Small helpers that may run inside a signal handler of a crashed process: no allocation, no
// locks, no stdio; only system calls and plain loops over caller-owned buffers.
namespace crashhandler::signalsafe {

// Length of a terminated string.
std::size_t length(const char *text);

// Appends text to the terminated string in buffer (capacity bytes, terminator included).
// Returns false, leaving the buffer terminated, when it does not fit.
bool append(char *buffer, std::size_t capacity, const char *text);

// Writes value as lower-case hexadecimal with a "0x" prefix / as a signed decimal number into
// buffer (at least 24 bytes); returns the number of characters, the terminator excluded.
std::size_t formatHex(char *buffer, std::uintptr_t value);
std::size_t formatDecimal(char *buffer, long long value);

// Writes all bytes to fd, retrying on short writes and EINTR.
bool writeAll(int fd, const char *data, std::size_t size);
bool writeText(int fd, const char *text);

// Copies what is left to read from one descriptor into another through a stack buffer.
bool copyFile(int fromFd, int toFd);

// Fills buffer with random bytes from the kernel; false when none could be had.
bool randomBytes(unsigned char *buffer, std::size_t size);

// Starts program with the terminated argument vector as a new process that inherits the
// environment and working folder but no descriptor beyond 0, 1 and 2, with all signals
// unblocked. Does not wait for it. Returns false when no process could be created.
bool launchDetached(const char *program, const char *const argv[]);

} // namespace crashhandler::signalsafe

#pragma once

#include <cstdint>

// What may run inside a crashed process, from a crash handler's callback: no allocation, no
// locks, no stdio; only system calls over memory the caller prepared beforehand.
namespace crashhandler::signalsafe {

// Starts program with the terminated argument vector as a new process that inherits the
// environment and working folder but no descriptor beyond 0, 1 and 2, with all signals
// unblocked. Does not wait for it. Returns false when no process could be created.
bool launchDetached(const char *program, const char *const argv[]);

// The calling thread's id as the system numbers threads (not 0); 0 where there is no such number.
// One system call, no cache: a crash handler may ask it on any thread.
std::uintptr_t currentThread();

} // namespace crashhandler::signalsafe

// Crashes on purpose under the crash handler, for the crash-handler tests only.
//   crash_helper <mode> <program to restart> <dump folder> <kind>
// mode: "report" (the program's own handler), "nofolder" (Breakpad's handler with the
//       program's callback on a folder that is never created)
// kind: null, noaccess, abort, stack, thread, exception, fpe, threads (a null write while
//       many threads wait with deep stacks, more than a dump of the size limit holds)
#include "telemetry/CrashExceptionHandler.h"

#include "client/linux/handler/exception_handler.h"
#include "client/linux/handler/minidump_descriptor.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

volatile int *volatile nowhere = nullptr;

// A store through a null pointer that the undefined-behaviour checks let through, so that the
// fault itself reaches the handler.
__attribute__((noinline, no_sanitize("null"))) void writeThroughNull()
{
    volatile int *volatile null = nullptr;
    *null = 42;
}

// A store into a page without access, at an address the test knows.
__attribute__((noinline)) void writeToNowhere()
{
    *nowhere = 42;
}

void prepareNowhere()
{
    void *page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED)
        std::exit(4);
    nowhere = static_cast<volatile int *>(page) + 4;
    std::printf("fault %p\n", (void *)nowhere);
    std::fflush(stdout);
}

// Waiting threads whose stacks are deeper than the part of a stack a dump takes (32 KiB), so
// that together they hold more than the largest dump the report may have.
constexpr int waitingThreads = 600;
std::atomic<int> waiting{0};
int neverWritten[2];

void *waitDeep(void *)
{
    volatile char used[48 * 1024];
    for (unsigned i = 0; i < sizeof used; i += 256)
        used[i] = char(i);
    waiting.fetch_add(1);
    char byte;
    while (::read(neverWritten[0], &byte, 1) < 0) {
    }
    return nullptr;
}

void startWaitingThreads()
{
    if (::pipe(neverWritten) != 0)
        std::exit(5);
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 256 * 1024);
    for (int i = 0; i < waitingThreads; ++i) {
        pthread_t thread;
        if (pthread_create(&thread, &attributes, &waitDeep, nullptr) != 0)
            std::exit(6);
    }
    pthread_attr_destroy(&attributes);
    while (waiting.load() < waitingThreads)
        sched_yield();
}

int recurse(int depth)
{
    volatile char frame[1024];
    frame[0] = char(depth);
    return recurse(depth + 1) + frame[0];
}

void crash(const std::string &kind)
{
    if (kind == "null") {
        writeThroughNull();
    } else if (kind == "noaccess") {
        prepareNowhere();
        writeToNowhere();
    } else if (kind == "abort") {
        std::abort();
    } else if (kind == "stack") {
        std::printf("%d\n", recurse(0));
    } else if (kind == "thread") {
        prepareNowhere();
        std::thread worker(writeToNowhere);
        worker.join();
    } else if (kind == "exception") {
        throw std::runtime_error("not caught");
    } else if (kind == "fpe") {
        std::raise(SIGFPE);
    } else if (kind == "threads") {
        startWaitingThreads();
        writeThroughNull();
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 5)
        return 2;
    const std::string mode = argv[1];
    // A descriptor the restarted program must not inherit.
    const int leaked = ::open("/dev/null", O_RDONLY);
    (void)leaked;
    if (mode == "report") {
        static CrashExceptionHandler handler(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
        if (!handler.isInstalled())
            return 3;
        crash(argv[4]);
    } else if (mode == "nofolder") {
        static CrashExceptionHandler::Context context;
        context.executable = argv[2];
        context.executableChars = context.executable.c_str();
        static google_breakpad::ExceptionHandler handler(google_breakpad::MinidumpDescriptor(argv[3]), nullptr,
                                                         &crashMinidumpCallback, &context, true, -1);
        crash(argv[4]);
    }
    return 0;
}

/*
 * Turns a fatal signal into a dump file and a callback, then hands the signal on to the
 * disposition that was in place before. The constructor claims one process-wide slot, prepares an
 * alternate stack for its thread and swaps in the signal handlers. On a crash the static entry
 * function finds the active object through that slot, and the object restores the old
 * dispositions, asks the filter, writes the dump and calls back. The large buffers sit in State,
 * allocated at construction, because a crashed process must not allocate. Outside Linux the same
 * methods do nothing.
 */
#include "platform/crashhandler/ExceptionHandler.h"

#include "platform/crashhandler/SignalSafe.h"

#if defined(__linux__)
#include <atomic>
#include <climits>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>
#if __has_include(<execinfo.h>)
#include <execinfo.h>
#define VANTOREL_HAVE_BACKTRACE 1
#endif
#endif

namespace crashhandler {

#if defined(__linux__)

namespace {

struct HandledSignal {
    int number;
    const char *name;
    int type;
};

// The arrays in State run parallel to this table by index, and handledCount sizes them, so a
// signal added here gets its slots automatically.
const HandledSignal handledSignals[] = {
    {SIGSEGV, "SIGSEGV", ExceptionHandler::HandlerFault}, {SIGBUS, "SIGBUS", ExceptionHandler::HandlerFault},
    {SIGFPE, "SIGFPE", ExceptionHandler::HandlerFault},   {SIGILL, "SIGILL", ExceptionHandler::HandlerFault},
    {SIGABRT, "SIGABRT", ExceptionHandler::HandlerAbort},
};
constexpr int handledCount = int(sizeof handledSignals / sizeof handledSignals[0]);

// Large enough for the unwinder and the callbacks; a stack overflow leaves nothing else.
constexpr std::size_t alternateStackSize = 256 * 1024;
constexpr int maximumFrames = 128;

// The object whose handlers are in place, or null. It is claimed by compare-and-swap, so of two
// objects constructed at once just one installs.
std::atomic<ExceptionHandler *> g_current{nullptr};
std::atomic<bool> g_crashing{false};

// Reads the program counter saved at the moment of the signal, not that of the handler. Gives
// nullptr without a context or on a processor not listed here.
const void *instructionPointerOf(void *userContext)
{
    if (!userContext)
        return nullptr;
    auto *uc = static_cast<ucontext_t *>(userContext);
    (void)uc;
#if defined(__x86_64__)
    return reinterpret_cast<const void *>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__i386__)
    return reinterpret_cast<const void *>(uc->uc_mcontext.gregs[REG_EIP]);
#elif defined(__aarch64__)
    return reinterpret_cast<const void *>(uc->uc_mcontext.pc);
#else
    return nullptr;
#endif
}

const char *signalName(int number)
{
    for (const HandledSignal &s : handledSignals) {
        if (s.number == number)
            return s.name;
    }
    return "signal";
}

} // namespace

// Reserved before any crash. previous[i] may be read only where handled[i] is true, since that
// flag records that sigaction really filled it.
struct ExceptionHandler::State {
    struct sigaction previous[handledCount];
    bool handled[handledCount] = {};
    stack_t previousStack{};
    char *stack = nullptr;
    bool ownStack = false;
    // Filled in the crashed process; kept here so that the alternate stack stays small.
    char dumpId[40] = {};
    char dumpPath[PATH_MAX] = {};
    void *frames[maximumFrames] = {};
};

struct SignalEntry {
    static void handle(int signal, siginfo_t *info, void *userContext)
    {
        ExceptionHandler *handler = g_current.load();
        // exchange returns the old value, so the first thread to arrive sees false and goes on,
        // while a later one sees true and parks.
        if (g_crashing.exchange(true)) {
            // Another thread is writing the dump; it ends the process when done.
            for (;;)
                ::pause();
        }
        if (handler) {
            handler->handleCrash(signal, info, userContext);
        } else {
            // Reached when a signal arrives after uninstall has cleared the slot but before the
            // old handlers are back. Without the default disposition, the raise below would enter
            // this function again.
            struct sigaction fallback {};
            fallback.sa_handler = SIG_DFL;
            ::sigaction(signal, &fallback, nullptr);
        }
        // The signal is blocked while this runs: it is delivered again, to the previous
        // disposition, as soon as the handler returns.
        ::raise(signal);
    }
};

// Returning early leaves m_installed false, which makes uninstall a no-op for this object. The
// slot is claimed before the first sigaction, so a signal caught right after that call already
// finds its handler.
void ExceptionHandler::install()
{
    if (m_handlerTypes == HandlerNone)
        return;
    ExceptionHandler *expected = nullptr;
    if (!g_current.compare_exchange_strong(expected, this))
        return;

#if defined(VANTOREL_HAVE_BACKTRACE)
    // The first backtrace() loads the unwinder, which allocates: do it now, not in the handler.
    void *warmUp[2];
    ::backtrace(warmUp, 2);
#endif

    // An alternate stack for this thread, unless it has a large enough one already.
    stack_t current{};
    if (::sigaltstack(nullptr, &current) == 0) {
        m_state->previousStack = current;
        // A smaller stack is replaced as well: one of 8192 bytes is below 262144, so ours takes
        // over and the old one is kept in previousStack for uninstall.
        if ((current.ss_flags & SS_DISABLE) || current.ss_size < alternateStackSize) {
            m_state->stack = new char[alternateStackSize];
            stack_t ours{};
            ours.ss_sp = m_state->stack;
            ours.ss_size = alternateStackSize;
            ours.ss_flags = 0;
            m_state->ownStack = ::sigaltstack(&ours, nullptr) == 0;
        }
    }

    for (int i = 0; i < handledCount; ++i) {
        // With handlerTypes 1 the four fault signals pass this test, while SIGABRT has type 2 and
        // 1 & 2 is 0, so its disposition stays untouched.
        if (!(m_handlerTypes & handledSignals[i].type))
            continue;
        struct sigaction action {};
        sigemptyset(&action.sa_mask);
        // Hold the other crash signals while the dump is written.
        for (const HandledSignal &s : handledSignals)
            sigaddset(&action.sa_mask, s.number);
        action.sa_sigaction = &SignalEntry::handle;
        // SA_SIGINFO selects the three-argument handler that receives the fault details.
        // SA_ONSTACK moves it to the alternate stack, without which a stack overflow would leave
        // it no room to run.
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        if (::sigaction(handledSignals[i].number, &action, &m_state->previous[i]) == 0)
            m_state->handled[i] = true;
    }
    m_installed = true;
}

void ExceptionHandler::uninstall()
{
    if (!m_installed)
        return;
    ExceptionHandler *expected = this;
    g_current.compare_exchange_strong(expected, nullptr);
    // Crash signal 0 matches no table entry, so here an ignored signal goes back to being ignored.
    restorePreviousHandlers(0);

    if (m_state->ownStack) {
        stack_t current{};
        // Put the previous stack back only while ours is still the thread's.
        if (::sigaltstack(nullptr, &current) == 0 && current.ss_sp == m_state->stack) {
            if (current.ss_flags & SS_ONSTACK)
                return; // never free a stack that is in use
            stack_t previous = m_state->previousStack;
            if (previous.ss_flags & SS_DISABLE) {
                previous = stack_t{};
                previous.ss_flags = SS_DISABLE;
            }
            ::sigaltstack(&previous, nullptr);
        }
    }
    delete[] m_state->stack;
    m_state->stack = nullptr;
    m_installed = false;
}

// Clears each handled flag as it goes, so a second call, such as uninstall after a crash, does not
// overwrite dispositions set since. sa_handler is compared only without SA_SIGINFO, because with
// that flag the other handler member is the one in use.
void ExceptionHandler::restorePreviousHandlers(int crashSignal)
{
    for (int i = 0; i < handledCount; ++i) {
        if (!m_state->handled[i])
            continue;
        struct sigaction previous = m_state->previous[i];
        // An ignored fault would only be raised again and again.
        if (handledSignals[i].number == crashSignal && !(previous.sa_flags & SA_SIGINFO) &&
            previous.sa_handler == SIG_IGN)
            previous.sa_handler = SIG_DFL;
        ::sigaction(handledSignals[i].number, &previous, nullptr);
        m_state->handled[i] = false;
    }
}

void ExceptionHandler::handleCrash(int signal, const void *signalInfo, void *userContext)
{
    // From here on a second fault, in this code or a callback, ends the process plainly.
    restorePreviousHandlers(signal);

    // A refusal returns after the old dispositions are back, so the signal raised again by the
    // entry function still takes its course.
    if (m_filter && !m_filter(m_callbackContext))
        return;

    const auto *info = static_cast<const siginfo_t *>(signalInfo);
    CrashContext context;
    context.signal = signal;
    context.code = info ? info->si_code : 0;
    context.faultAddress = info ? info->si_addr : nullptr;
    context.instructionPointer = instructionPointerOf(userContext);
    context.processId = long(::getpid());
    context.threadId = long(::syscall(SYS_gettid));
#if defined(VANTOREL_HAVE_BACKTRACE)
    context.frameCount = ::backtrace(m_state->frames, maximumFrames);
#endif
    // Without backtrace support frameCount stays 0, so the array must not be read past that count.
    context.frames = m_state->frames;

    const bool succeeded = writeDump(context);
    if (m_callback)
        m_callback(m_dumpFolder.c_str(), m_state->dumpId, m_callbackContext, &context, nullptr, succeeded);
}

// Returns false if the path does not fit, the file cannot be created or a write fails. The id is
// complete before the first of these exits, so the callback gets a valid id even then.
bool ExceptionHandler::writeDump(const CrashContext &context)
{
    namespace ss = signalsafe;

    // A dump id in the usual 8-4-4-4-12 form.
    unsigned char bytes[16];
    if (!ss::randomBytes(bytes, sizeof bytes)) {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        unsigned long long seed = (unsigned long long)(now.tv_nsec) ^ ((unsigned long long)(now.tv_sec) << 20) ^
                                  ((unsigned long long)(context.processId) << 40);
        for (unsigned char &b : bytes) {
            // Fallback when no random bytes can be had: a linear congruential step, wrapping
            // modulo 2^64. The top byte is taken because the low bits of such a generator repeat
            // after short periods.
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            b = (unsigned char)(seed >> 56);
        }
    }
    char *id = m_state->dumpId;
    int n = 0;
    for (int i = 0; i < 16; ++i) {
        // Dashes go before bytes 4, 6, 8 and 10. That makes 32 digits and 4 dashes, 36 characters,
        // and the terminator brings it to 37 of the 40 in dumpId.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            id[n++] = '-';
        id[n++] = "0123456789abcdef"[bytes[i] >> 4];
        id[n++] = "0123456789abcdef"[bytes[i] & 0xf];
    }
    id[n] = '\0';

    char *path = m_state->dumpPath;
    path[0] = '\0';
    if (!ss::append(path, sizeof m_state->dumpPath, m_dumpFolder.c_str()) ||
        !ss::append(path, sizeof m_state->dumpPath, "/") || !ss::append(path, sizeof m_state->dumpPath, id) ||
        !ss::append(path, sizeof m_state->dumpPath, dumpSuffix))
        return false;

    // O_EXCL makes an existing file an error instead of overwriting an earlier dump, and mode 0600
    // keeps the memory details readable by the owner alone.
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;

    char number[32];
    // After the first failed write, ok stays false and short-circuits the text writes that follow,
    // yet control still reaches the close below.
    bool ok = ss::writeText(fd, dumpMagic) && ss::writeText(fd, "\nsignal ");
    ss::formatDecimal(number, context.signal);
    ok = ok && ss::writeText(fd, number) && ss::writeText(fd, " ") && ss::writeText(fd, signalName(context.signal));
    ss::formatDecimal(number, context.code);
    ok = ok && ss::writeText(fd, "\ncode ") && ss::writeText(fd, number);
    ss::formatHex(number, std::uintptr_t(context.faultAddress));
    ok = ok && ss::writeText(fd, "\naddress ") && ss::writeText(fd, number);
    ss::formatHex(number, std::uintptr_t(context.instructionPointer));
    ok = ok && ss::writeText(fd, "\npc ") && ss::writeText(fd, number);
    ss::formatDecimal(number, context.processId);
    ok = ok && ss::writeText(fd, "\npid ") && ss::writeText(fd, number);
    ss::formatDecimal(number, context.threadId);
    ok = ok && ss::writeText(fd, "\ntid ") && ss::writeText(fd, number);
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    ss::formatDecimal(number, (long long)now.tv_sec);
    ok = ok && ss::writeText(fd, "\ntime ") && ss::writeText(fd, number);
    ss::formatDecimal(number, context.frameCount);
    ok = ok && ss::writeText(fd, "\nframes ") && ss::writeText(fd, number) && ss::writeText(fd, "\n");
    for (int i = 0; ok && i < context.frameCount; ++i) {
        ss::formatHex(number, std::uintptr_t(context.frames[i]));
        ok = ss::writeText(fd, number) && ss::writeText(fd, "\n");
    }
    // The memory map turns the frame addresses into library offsets when the dump is read.
    ok = ok && ss::writeText(fd, "maps\n");
    const int maps = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (maps >= 0) {
        // copyFile stands first so that the map is copied even if an earlier write failed. A map
        // that cannot be opened does not count as a failure.
        ok = ss::copyFile(maps, fd) && ok;
        ::close(maps);
    }
    // close comes first in the expression so that the descriptor is released whatever ok holds; an
    // error it reports fails the dump.
    ok = (::close(fd) == 0) && ok;
    return ok;
}

#else

// Elsewhere the process keeps the platform's own crash behaviour.
struct ExceptionHandler::State {
};

// m_installed stays false, so isInstalled() tells callers that no handler is active.
void ExceptionHandler::install()
{
}

void ExceptionHandler::uninstall()
{
}

void ExceptionHandler::restorePreviousHandlers(int)
{
}

void ExceptionHandler::handleCrash(int, const void *, void *)
{
}

bool ExceptionHandler::writeDump(const CrashContext &)
{
    return false;
}

#endif

ExceptionHandler::ExceptionHandler(const std::string &dumpFolder, FilterCallback filter, MinidumpCallback callback,
                                   void *callbackContext, int handlerTypes)
    : m_dumpFolder(dumpFolder)
    , m_filter(filter)
    , m_callback(callback)
    , m_callbackContext(callbackContext)
    , m_handlerTypes(handlerTypes)
    , m_state(new State)
{
    // Called from the body, when m_state and m_handlerTypes are already initialised.
    install();
}

ExceptionHandler::~ExceptionHandler()
{
    // Must run before the members go, since it reads the saved dispositions and stack from
    // m_state.
    uninstall();
}

} // namespace crashhandler

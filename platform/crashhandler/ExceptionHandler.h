#pragma once

#include "platform/crashhandler/CrashContext.h"

#include <memory>
#include <string>

namespace crashhandler {

// Catches the fatal signals of the process, writes a small dump file (signal, fault address,
// backtrace and the process's memory map) into a folder, calls back, then lets the signal take
// its course. The handler runs on an alternate signal stack, so a stack overflow is caught too.
// Only one handler is installed at a time; a second one constructed meanwhile stays inactive.
//
// Everything after the crash runs inside the damaged process: the callbacks must keep to
// async-signal-safe calls (see SignalSafe.h) and must not allocate.
class ExceptionHandler
{
public:
    enum HandlerType {
        HandlerNone = 0,
        // Faults: SIGSEGV, SIGBUS, SIGFPE, SIGILL.
        HandlerFault = 1,
        // SIGABRT: failed assertions, std::terminate (uncaught exceptions, pure virtual calls).
        HandlerAbort = 2,
        HandlerAll = HandlerFault | HandlerAbort
    };

    // Asked first; false skips the dump and the minidump callback.
    using FilterCallback = bool (*)(void *context);
    // Called once the dump was written, or failed to be (succeeded false). Its result is
    // handed back to the handler, which re-raises the signal whatever it says.
    using MinidumpCallback = bool (*)(const char *dumpFolder, const char *dumpId, void *context,
                                      const CrashContext *exceptionInfo, const void *assertion, bool succeeded);

    static constexpr const char *dumpSuffix = ".dmp";
    static constexpr const char *dumpMagic = "VANTOREL CRASH DUMP 1";

    ExceptionHandler(const std::string &dumpFolder, FilterCallback filter, MinidumpCallback callback,
                     void *callbackContext, int handlerTypes);
    virtual ~ExceptionHandler();

    ExceptionHandler(const ExceptionHandler &) = delete;
    ExceptionHandler &operator=(const ExceptionHandler &) = delete;

    bool isInstalled() const { return m_installed; }
    const std::string &dumpFolder() const { return m_dumpFolder; }

private:
    struct State;
    friend struct SignalEntry;

    void install();
    void uninstall();
    void restorePreviousHandlers(int crashSignal);
    void handleCrash(int signal, const void *signalInfo, void *userContext);
    bool writeDump(const CrashContext &context);

    std::string m_dumpFolder;
    FilterCallback m_filter = nullptr;
    MinidumpCallback m_callback = nullptr;
    void *m_callbackContext = nullptr;
    int m_handlerTypes = HandlerNone;
    bool m_installed = false;
    std::unique_ptr<State> m_state;
};

} // namespace crashhandler

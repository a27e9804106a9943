#pragma once

#include "platform/crashhandler/CrashContext.h"

#include <QString>

#include <memory>
#include <string>

namespace crashhandler {
class ExceptionHandler;
}

// Installs the process's crash handler: a crash leaves a dump in the dump folder and starts
// the program again as "<program> --minidump <dump path>", where the crash-report dialog
// offers to send it. Installed while the object lives; the program keeps it to the end.
class CrashExceptionHandler
{
public:
    // The running program, restarted into the default dump folder.
    CrashExceptionHandler();
    CrashExceptionHandler(const QString &executablePath, const QString &dumpFolder);
    virtual ~CrashExceptionHandler();

    CrashExceptionHandler(const CrashExceptionHandler &) = delete;
    CrashExceptionHandler &operator=(const CrashExceptionHandler &) = delete;

    // The writable cache location, else the temporary folder.
    static QString defaultDumpFolder();

    bool isInstalled() const;
    QString dumpFolder() const;

    // What the crash callback reads: only the prepared characters, nothing that allocates.
    struct Context {
        std::string executable;
        const char *executableChars = nullptr;
    };

private:
    Context m_context;
    std::unique_ptr<crashhandler::ExceptionHandler> m_handler;
};

// Restarts the program in crash-report mode for the dump just written. Runs inside the
// crashed process: fixed buffers and system calls only. Returns succeeded unchanged.
bool crashMinidumpCallback(const char *dumpFolder, const char *dumpId, void *context,
                           const crashhandler::CrashContext *exceptionInfo, const void *assertion, bool succeeded);

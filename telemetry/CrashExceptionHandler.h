#pragma once

#include <QString>
#include <QtGlobal>

#include <memory>
#include <string>

namespace google_breakpad {
class MinidumpDescriptor;
}

// Installs the process's crash handler, Breakpad's exception handler: a crash leaves a
// minidump in the dump folder and starts the program again as
// "<program> --minidump <dump path>", where the crash-report dialog offers to send it.
// Installed while the object lives; the program keeps it to the end. Where Breakpad is not
// built (other systems and CPUs) nothing is installed and crashes take their usual course.
class CrashExceptionHandler
{
public:
    // The running program, restarted into the default dump folder.
    CrashExceptionHandler();
    CrashExceptionHandler(const QString &executablePath, const QString &dumpFolder);
    virtual ~CrashExceptionHandler();

    CrashExceptionHandler(const CrashExceptionHandler &) = delete;
    CrashExceptionHandler &operator=(const CrashExceptionHandler &) = delete;

    // Larger files are not dumps of this program; the writer trims thread stacks to stay below.
    static constexpr qint64 maximumDumpSize = 16 * 1024 * 1024;
    // The limit the writer is given. It trims the stacks of all threads but the first twenty
    // (to 2 KiB) only when its estimate of 8 KiB a thread passes the limit, while a thread
    // takes up to 32 KiB of stack and its registers: an eighth of the size keeps an untrimmed
    // dump of many threads below it, with room for the maps and the other streams.
    static constexpr qint64 dumpWriterSizeLimit = maximumDumpSize / 8;

    // This build has a dump writer.
    static bool isSupported();
    // The writable cache location, else the temporary folder.
    static QString defaultDumpFolder();

    bool isInstalled() const;
    QString dumpFolder() const;

    // A byte that a crash sets to 1, first of all, before the dump is written: a record kept
    // outside the process (a mapped file) then tells a crash from a kill. Null sets nothing.
    // It must stay writable while it is set.
    void setCrashMark(volatile char *mark);

    // What the crash callbacks read: only the prepared characters and the mark, nothing that
    // allocates.
    struct Context {
        std::string executable;
        const char *executableChars = nullptr;
        volatile char *crashMark = nullptr;
    };

private:
    struct Writer;

    Context m_context;
    QString m_dumpFolder;
    std::unique_ptr<Writer> m_writer;
};

// Breakpad's filter, called on a crash before the dump is written: sets the context's crash
// mark. Only a store, safe in the crashed process. Returns true: the dump is written.
bool crashFilterCallback(void *context);

// Breakpad's minidump callback: restarts the program in crash-report mode for the dump just
// written (or that failed to be: the dialog then finds nothing to send). Runs inside the
// crashed process, so it only reads the prepared context and makes system calls. Returns
// succeeded unchanged.
bool crashMinidumpCallback(const google_breakpad::MinidumpDescriptor &descriptor, void *context, bool succeeded);

#pragma once

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <cstdint>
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

    // Bytes that a crash sets to 1, first of all, before the dump is written: a record kept
    // outside the process (a mapped file) then tells a crash from a kill, and a crash of the
    // thread that runs a script from one of another thread. The crash handler runs on the
    // thread that crashed, so it tells them apart by the thread it runs on. Null bytes are not
    // set; they must stay writable while they are set.
    struct CrashMarks {
        // Set by a crash of the thread `thread` holds; by every crash while `thread` is null.
        volatile char *onThread = nullptr;
        // Set by a crash of any other thread.
        volatile char *otherThread = nullptr;
        // The thread as crashhandler::signalsafe::currentThread() numbers it; 0 for none.
        const std::atomic<std::uintptr_t> *thread = nullptr;
    };
    void setCrashMarks(const CrashMarks &marks);
    // Every crash sets `mark`.
    void setCrashMark(volatile char *mark) { setCrashMarks({mark, nullptr, nullptr}); }

    // What the crash callbacks read: only the prepared characters and the marks, nothing that
    // allocates.
    struct Context {
        std::string executable;
        const char *executableChars = nullptr;
        CrashMarks marks;
    };

private:
    struct Writer;

    Context m_context;
    QString m_dumpFolder;
    std::unique_ptr<Writer> m_writer;
};

// Breakpad's filter, called on the crashed thread before the dump is written: sets the
// context's crash mark of that thread. Only a system call that numbers the thread and a store,
// safe in the crashed process. Returns true: the dump is written.
bool crashFilterCallback(void *context);

// Breakpad's minidump callback: restarts the program in crash-report mode for the dump just
// written (or that failed to be: the dialog then finds nothing to send). Runs inside the
// crashed process, so it only reads the prepared context and makes system calls. Returns
// succeeded unchanged.
bool crashMinidumpCallback(const google_breakpad::MinidumpDescriptor &descriptor, void *context, bool succeeded);

/*
 * Hooks Breakpad into the process, so that a crash leaves a minidump and a fresh instance of the
 * program opened on it. The constructor prepares the folder and the encoded program path, then
 * hands the address of m_context to Breakpad through Writer. At a crash the filter stores its mark
 * first, the dump is written next, and the minidump callback launches the new process last.
 * Without Breakpad a stub Writer takes its place and isSupported() stops the constructor early.
 */
#include "telemetry/CrashExceptionHandler.h"

#include "platform/crashhandler/SignalSafe.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#if defined(VANTOREL_HAVE_BREAKPAD)
#include "client/linux/handler/exception_handler.h"
#include "client/linux/handler/minidump_descriptor.h"
#endif

#if defined(VANTOREL_HAVE_BREAKPAD)

struct CrashExceptionHandler::Writer {
    std::unique_ptr<google_breakpad::ExceptionHandler> handler;

    Writer(const std::string &folder, void *context)
    {
        google_breakpad::MinidumpDescriptor descriptor(folder);
        // Set before the handler is built, which copies the descriptor: 16 MiB / 8 = 2 MiB.
        descriptor.set_size_limit(CrashExceptionHandler::dumpWriterSizeLimit);
        handler = std::make_unique<google_breakpad::ExceptionHandler>(
            descriptor, &crashFilterCallback, &crashMinidumpCallback, context, /*install_handler*/ true,
            /*server_fd: dump in this process*/ -1);
    }
};

bool CrashExceptionHandler::isSupported()
{
    return true;
}

bool crashMinidumpCallback(const google_breakpad::MinidumpDescriptor &descriptor, void *context, bool succeeded)
{
    const auto *handler = static_cast<const CrashExceptionHandler::Context *>(context);
    // The descriptor made the whole path before the crash: nothing to build here.
    const char *dumpPath = descriptor.path();
    if (!handler || !handler->executableChars || !dumpPath || !dumpPath[0])
        return succeeded;
    // Separate arguments: blanks in either path need no quoting.
    const char *const argv[] = {handler->executableChars, "--minidump", dumpPath, nullptr};
    crashhandler::signalsafe::launchDetached(handler->executableChars, argv);
    return succeeded;
}

#endif

// Read inside the crashed process: no lock may be behind it.
static_assert(std::atomic<std::uintptr_t>::is_always_lock_free, "a crash handler reads the thread without a lock");

bool crashFilterCallback(void *context)
{
    const auto *handler = static_cast<const CrashExceptionHandler::Context *>(context);
    if (!handler)
        return true;
    const CrashExceptionHandler::CrashMarks &marks = handler->marks;
    // Another thread's crash while a script runs is not the script's doing.
    bool onThread = true;
    // Without a thread to compare, onThread stays true, which is how setCrashMark() catches every
    // crash with one byte. With one, a held 0 matches no thread, so the crash goes to otherThread.
    if (marks.thread) {
        const std::uintptr_t thread = marks.thread->load(std::memory_order_relaxed);
        onThread = thread != 0 && thread == crashhandler::signalsafe::currentThread();
    }
    volatile char *mark = onThread ? marks.onThread : marks.otherThread;
    // Nothing here reads the byte back; volatile keeps the compiler from dropping the store.
    if (mark)
        *mark = 1;
    return true;
}

#if !defined(VANTOREL_HAVE_BREAKPAD)

struct CrashExceptionHandler::Writer {
    Writer(const std::string &, void *) {}
};

bool CrashExceptionHandler::isSupported()
{
    return false;
}

#endif

CrashExceptionHandler::CrashExceptionHandler()
    : CrashExceptionHandler(QCoreApplication::applicationFilePath(), defaultDumpFolder())
{
}

CrashExceptionHandler::CrashExceptionHandler(const QString &executablePath, const QString &dumpFolder)
    : m_dumpFolder(dumpFolder)
{
    if (!isSupported() || dumpFolder.isEmpty())
        return;
    // The dump writer does not create its folder; a dump holds memory of the user's session,
    // so only the user reads it.
    if (QDir().mkpath(dumpFolder))
        QFile::setPermissions(dumpFolder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    m_context.executable = QFile::encodeName(executablePath).toStdString();
    // Points into the string above, so it is taken after the assignment and holds only while that
    // string stays unchanged.
    m_context.executableChars = m_context.executable.c_str();
    // Comes last: the handler is live once Writer is built, and a crash from then on reads
    // m_context.
    m_writer = std::make_unique<Writer>(QFile::encodeName(dumpFolder).toStdString(), &m_context);
}

// m_writer is declared last and so destroyed first: the handler is gone before the context its
// callbacks read.
CrashExceptionHandler::~CrashExceptionHandler() = default;

QString CrashExceptionHandler::defaultDumpFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    return folder;
}

bool CrashExceptionHandler::isInstalled() const
{
    return m_writer != nullptr;
}

QString CrashExceptionHandler::dumpFolder() const
{
    return m_dumpFolder;
}

// Works after installation too, since the callbacks reach m_context by address. Only the pointers
// are copied: the bytes and the thread number must outlive their use here.
void CrashExceptionHandler::setCrashMarks(const CrashMarks &marks)
{
    m_context.marks = marks;
}

#include "telemetry/CrashExceptionHandler.h"

#include "platform/crashhandler/ExceptionHandler.h"
#include "platform/crashhandler/SignalSafe.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <climits>

#ifndef PATH_MAX
#define PATH_MAX 4096
#endif

namespace {

QByteArray nativePath(const QString &path)
{
    return QFile::encodeName(QDir::toNativeSeparators(path));
}

} // namespace

CrashExceptionHandler::CrashExceptionHandler()
    : CrashExceptionHandler(QCoreApplication::applicationFilePath(), defaultDumpFolder())
{
}

CrashExceptionHandler::CrashExceptionHandler(const QString &executablePath, const QString &dumpFolder)
{
    // The dump writer does not create its folder; a dump may hold addresses of the user's
    // session, so only the user reads it.
    if (QDir().mkpath(dumpFolder))
        QFile::setPermissions(dumpFolder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    m_context.executable = nativePath(executablePath).toStdString();
    m_context.executableChars = m_context.executable.c_str();
    m_handler = std::make_unique<crashhandler::ExceptionHandler>(nativePath(dumpFolder).toStdString(), nullptr,
                                                                 &crashMinidumpCallback, &m_context,
                                                                 crashhandler::ExceptionHandler::HandlerAll);
}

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
    return m_handler && m_handler->isInstalled();
}

QString CrashExceptionHandler::dumpFolder() const
{
    return m_handler ? QFile::decodeName(QByteArray::fromStdString(m_handler->dumpFolder())) : QString();
}

bool crashMinidumpCallback(const char *dumpFolder, const char *dumpId, void *context,
                           const crashhandler::CrashContext *, const void *, bool succeeded)
{
    namespace ss = crashhandler::signalsafe;
    const auto *handler = static_cast<const CrashExceptionHandler::Context *>(context);
    if (!handler || !handler->executableChars || !dumpFolder || !dumpId || !dumpId[0])
        return succeeded;

    // A path that does not fit is not cut short: then there is no restart at all.
    char dumpPath[PATH_MAX];
    dumpPath[0] = '\0';
    if (!ss::append(dumpPath, sizeof dumpPath, dumpFolder) || !ss::append(dumpPath, sizeof dumpPath, "/") ||
        !ss::append(dumpPath, sizeof dumpPath, dumpId) ||
        !ss::append(dumpPath, sizeof dumpPath, crashhandler::ExceptionHandler::dumpSuffix))
        return succeeded;

    // Separate arguments: blanks in either path need no quoting.
    const char *const argv[] = {handler->executableChars, "--minidump", dumpPath, nullptr};
    ss::launchDetached(handler->executableChars, argv);
    return succeeded;
}

/*
 * Passes each record to the handler overload with the same arguments; info() and error() only add
 * a fixed level. The handler is read without a lock, so it must not be replaced while another
 * thread writes.
 */
#include "log/Log.h"

namespace yarlow {

void Log::info(const QString &message)
{
    log(0, message);
}

void Log::error(const QString &message)
{
    log(2, message);
}

void Log::log(LogLevel level, const QString &message)
{
    if (handler)
        handler->log(level, message);
}

void Log::log(LogLevel level, const QString &source, const QString &message)
{
    if (handler)
        handler->log(level, source, message);
}

void Log::log(LogLevel level, RequestStatus status, const QString &source, const QString &message)
{
    if (handler)
        handler->log(level, status, source, message);
}

} // namespace yarlow

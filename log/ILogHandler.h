/*
 * Defines the interface of a log destination, with three forms of log() that add a source and then
 * a request status.
 */
#pragma once

#include "log/LogItem.h"

namespace yarlow {

class ILogHandler
{
public:
    virtual ~ILogHandler() = default;
    virtual void log(LogLevel level, const QString &message) = 0;
    virtual void log(LogLevel level, const QString &source, const QString &message) = 0;
    virtual void log(LogLevel level, RequestStatus status, const QString &source, const QString &message) = 0;
};

} // namespace yarlow

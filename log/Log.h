#pragma once

#include "log/ILogHandler.h"

#include <memory>

namespace yarlow {

// The program log front end, shared through a std::shared_ptr. Writes go to the installed
// handler and are dropped while none is installed.
class Log
{
public:
    std::shared_ptr<ILogHandler> handler;

    void info(const QString &message);
    void error(const QString &message);
    void log(LogLevel level, const QString &message);
    void log(LogLevel level, const QString &source, const QString &message);
    void log(LogLevel level, RequestStatus status, const QString &source, const QString &message);
};

} // namespace yarlow

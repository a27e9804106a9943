#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>

namespace yarlow {

// 0 information, 2 error.
using LogLevel = int;
// The state of the request a record belongs to; 0 when none is given, 1 for a failed request.
using RequestStatus = int;

struct LogItem {
    QDateTime time; // UTC
    QString source;
    QString message;
    LogLevel level = 0;
    RequestStatus status = 0;
};

} // namespace yarlow

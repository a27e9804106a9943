/*
 * Reads the system's UTC time and converts between epoch milliseconds and OLE day numbers.
 */
#include "platform/simbroker/SimClock.h"

#include <QDateTime>
#include <cmath>

namespace simbroker {

namespace {
constexpr qint64 kMsPerDay = 86400000;
// 1899-12-30 is 25569 days before 1970-01-01.
constexpr double kOleEpochOffset = 25569.0;
}

qint64 RealClock::nowMs() const
{
    return QDateTime::currentMSecsSinceEpoch();
}

double msToOle(qint64 ms)
{
    return kOleEpochOffset + double(ms) / double(kMsPerDay);
}

qint64 oleToMs(double ole)
{
    // Rounds instead of truncating, because a day fraction held in a double can land just below
    // the whole millisecond.
    return qint64(std::llround((ole - kOleEpochOffset) * double(kMsPerDay)));
}

} // namespace simbroker

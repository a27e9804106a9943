#pragma once

#include <QDateTime>
#include <QVariantMap>

namespace tlm {

// One usage hit waiting to be sent: when it was first queued (UTC) and its parameters.
struct QueuedHit {
    QDateTime time;
    QVariantMap parameters;
};

} // namespace tlm

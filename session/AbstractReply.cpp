/*
 * Schedules the reply's own deletion through the event loop on finished().
 */
#include "session/AbstractReply.h"

namespace haverlund::brokerconnect {

AbstractReply::AbstractReply()
{
    connect(this, &AbstractReply::finished, this, &QObject::deleteLater);
}

} // namespace haverlund::brokerconnect

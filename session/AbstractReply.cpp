#include "session/AbstractReply.h"

namespace haverlund::forexconnect {

AbstractReply::AbstractReply()
{
    connect(this, &AbstractReply::finished, this, &QObject::deleteLater);
}

} // namespace haverlund::forexconnect

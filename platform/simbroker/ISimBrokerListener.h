#pragma once

#include "platform/simbroker/SimRows.h"

#include <QString>
#include <QVector>

namespace simbroker {

// Receives what the engine does on its own: price ticks and what they trigger (entry orders
// filled, stops and limits hit, expired orders, margin and P/L updates). Called on the
// engine's tick thread (or on the thread calling SimBroker::tick()), never with the engine's
// lock held, so the listener may call back into the broker (but not setListener(): calls are
// serialised by the lock that setListener() takes, which is also what guarantees that no
// callback runs after setListener(nullptr) has returned).
class ISimBrokerListener
{
public:
    virtual ~ISimBrokerListener() = default;
    virtual void onTableEvents(const QVector<TableEvent> &events) = 0;
    // Fault injection: the session was lost. When `reconnects` is true the connection comes
    // back by itself (onSessionRestored follows after the chosen delay); otherwise it stays down.
    // Called on the thread that injected the fault.
    virtual void onSessionLost(bool reconnects) { Q_UNUSED(reconnects) }
    virtual void onSessionRestored() {}
};

} // namespace simbroker

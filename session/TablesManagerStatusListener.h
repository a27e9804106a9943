#pragma once

#include "marketdata/ListenerTarget.h"
#include "session/SdkMetaTypes.h"

namespace haverlund::forexconnect {

class SessionClient;

// Re-posts the table manager's status, with a reference to the manager, to the session client.
class TablesManagerStatusListener : public ::forexconnect::TThreadSafeAddRefImpl<IO2GTableManagerListener>
{
public:
    explicit TablesManagerStatusListener(SessionClient *target);

    void onStatusChanged(O2GTableManagerStatus status, IO2GTableManager *tableManager) override;

    void detach() { m_target.clear(); }

private:
    ListenerTarget<SessionClient> m_target;
};

} // namespace haverlund::forexconnect

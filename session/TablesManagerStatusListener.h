#pragma once

#include "marketdata/ListenerTarget.h"
#include "session/SdkMetaTypes.h"

namespace haverlund::brokerconnect {

class SessionClient;

// Re-posts the table manager's status, with a reference to the manager, to the session client.
class TablesManagerStatusListener : public ::brokerconnect::TThreadSafeAddRefImpl<IBCTableManagerListener>
{
public:
    explicit TablesManagerStatusListener(SessionClient *target);

    void onStatusChanged(BCTableManagerStatus status, IBCTableManager *tableManager) override;

    void detach() { m_target.clear(); }

private:
    ListenerTarget<SessionClient> m_target;
};

} // namespace haverlund::brokerconnect

#pragma once

#include "marketdata/ListenerTarget.h"
#include "session/SdkMetaTypes.h"

namespace haverlund::forexconnect {

class ResponseManager;

// Re-posts request answers from the SDK's threads to the response manager.
class ResponseListener : public ::forexconnect::TThreadSafeAddRefImpl<IO2GResponseListener>
{
public:
    explicit ResponseListener(ResponseManager *manager);

    void onRequestCompleted(const char *requestId, IO2GResponse *response) override;
    void onRequestFailed(const char *requestId, const char *error) override;
    void onTablesUpdates(IO2GResponse *data) override;

    void detach() { m_target.clear(); }

private:
    ListenerTarget<ResponseManager> m_target;
};

} // namespace haverlund::forexconnect

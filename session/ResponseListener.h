/*
 * Declares the reference-counted object that receives the session's responses and forwards them to
 * its manager through m_target until detach() clears it.
 */
#pragma once

#include "marketdata/ListenerTarget.h"
#include "session/SdkMetaTypes.h"

namespace haverlund::brokerconnect {

class ResponseManager;

// Re-posts request answers from the SDK's threads to the response manager.
class ResponseListener : public ::brokerconnect::TThreadSafeAddRefImpl<IBCResponseListener>
{
public:
    explicit ResponseListener(ResponseManager *manager);

    void onRequestCompleted(const char *requestId, IBCResponse *response) override;
    void onRequestFailed(const char *requestId, const char *error) override;
    void onTablesUpdates(IBCResponse *data) override;

    // Has to be called before the manager is destroyed, since the SDK may still hold this
    // listener.
    void detach() { m_target.clear(); }

private:
    ListenerTarget<ResponseManager> m_target;
};

} // namespace haverlund::brokerconnect

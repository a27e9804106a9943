/*
 * Takes the SDK's callbacks, copies or retains their arguments, and queues a call to the matching
 * ResponseManager handler.
 */
#include "session/ResponseListener.h"

#include "session/ResponseManager.h"

namespace haverlund::brokerconnect {

ResponseListener::ResponseListener(ResponseManager *manager)
    : m_target(manager)
{
}

void ResponseListener::onRequestCompleted(const char *requestId, IBCResponse *response)
{
    const QByteArray id(requestId);
    // The captured pointer holds a reference, keeping the response alive until the queued call has
    // run.
    BCPtr<IBCResponse> held = BCPtr<IBCResponse>::retain(response);
    m_target.queue([id, held](ResponseManager *target) { target->onRequestCompleted(id, held); });
}

void ResponseListener::onRequestFailed(const char *requestId, const char *error)
{
    // The call runs later, so it captures owned copies, not the SDK's pointers.
    const QByteArray id(requestId);
    const QByteArray text(error);
    m_target.queue([id, text](ResponseManager *target) { target->onRequestFailed(id, text); });
}

void ResponseListener::onTablesUpdates(IBCResponse *)
{
    // Live prices reach the program through the price-update observable, not here.
}

} // namespace haverlund::brokerconnect

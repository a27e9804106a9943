#include "session/ResponseListener.h"

#include "session/ResponseManager.h"

namespace haverlund::forexconnect {

ResponseListener::ResponseListener(ResponseManager *manager)
    : m_target(manager)
{
}

void ResponseListener::onRequestCompleted(const char *requestId, IO2GResponse *response)
{
    const QByteArray id(requestId);
    O2G2Ptr<IO2GResponse> held = O2G2Ptr<IO2GResponse>::retain(response);
    m_target.queue([id, held](ResponseManager *target) { target->onRequestCompleted(id, held); });
}

void ResponseListener::onRequestFailed(const char *requestId, const char *error)
{
    const QByteArray id(requestId);
    const QByteArray text(error);
    m_target.queue([id, text](ResponseManager *target) { target->onRequestFailed(id, text); });
}

void ResponseListener::onTablesUpdates(IO2GResponse *)
{
    // Live prices reach the program through the price-update observable, not here.
}

} // namespace haverlund::forexconnect

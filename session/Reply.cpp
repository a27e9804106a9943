/*
 * Ends a single request once: the first success or failure carrying its id emits the matching
 * signal, then finished().
 */
#include "session/Reply.h"

namespace haverlund::brokerconnect {

Reply::Reply(const QByteArray &requestId)
    : m_requestId(requestId)
{
}

void Reply::onRequestCompleted(QByteArray requestId, BCPtr<IBCResponse> response)
{
    if (m_done || requestId != m_requestId)
        return;
    // Set before emitting, so an answer arriving from inside a slot is ignored.
    m_done = true;
    emit completed(requestId, response);
    emit finished();
}

void Reply::onRequestFailed(QByteArray requestId, QByteArray error)
{
    if (m_done || requestId != m_requestId)
        return;
    m_done = true;
    emit failed(requestId, error);
    emit finished();
}

} // namespace haverlund::brokerconnect

/*
 * Passes on one answer for each child request, success or failure alike, and emits finished() once
 * as many were accepted as there are children. An id that is unknown or already answered is
 * dropped before it reaches a signal or the count.
 */
#include "session/BatchReply.h"

namespace haverlund::brokerconnect {

BatchReply::BatchReply(const QList<QByteArray> &childIds)
    : m_childIds(childIds)
    , m_unanswered(childIds)
{
}

bool BatchReply::takeAnswer(const QByteArray &requestId)
{
    // Each child counts once, so a repeated answer cannot finish the batch early.
    return m_unanswered.removeOne(requestId);
}

// Runs after the answer's own signal, since finished() starts the reply's deletion.
void BatchReply::finishWhenComplete()
{
    ++m_answers;
    if (m_answers == m_childIds.size())
        emit finished();
}

void BatchReply::onRequestCompleted(QByteArray requestId, BCPtr<IBCResponse> response)
{
    if (!takeAnswer(requestId))
        return;
    emit completed(requestId, response);
    finishWhenComplete();
}

void BatchReply::onRequestFailed(QByteArray requestId, QByteArray error)
{
    if (!takeAnswer(requestId))
        return;
    emit failed(requestId, error);
    finishWhenComplete();
}

} // namespace haverlund::brokerconnect

/*
 * Declares the answer object for one request, which filters answers by id and ends at the first
 * match.
 */
#pragma once

#include "session/AbstractReply.h"

namespace haverlund::brokerconnect {

// The reply to a single request.
class Reply : public AbstractReply
{
    Q_OBJECT

public:
    explicit Reply(const QByteArray &requestId);

    QByteArray requestId() const { return m_requestId; }

private slots:
    void onRequestCompleted(QByteArray requestId, BCPtr<IBCResponse> response) override;
    void onRequestFailed(QByteArray requestId, QByteArray error) override;

private:
    QByteArray m_requestId;
    // Raised by the first matching answer and never reset.
    bool m_done = false;
};

} // namespace haverlund::brokerconnect

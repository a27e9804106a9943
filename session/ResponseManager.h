#pragma once

#include "session/SdkMetaTypes.h"

#include <QByteArray>
#include <QObject>
#include <QSet>
#include <QString>

namespace haverlund::brokerconnect {

class AbstractReply;
class ResponseListener;

// Sends requests one event-loop pass after they are built and matches the SDK's answers to
// the replies handed out. Lives on the GUI thread.
class ResponseManager : public QObject
{
    Q_OBJECT

public:
    explicit ResponseManager(IBCSession *session, QObject *parent = nullptr);
    ~ResponseManager() override;

    // A Reply for a plain request, a BatchReply (tracking the children) for a batch; null
    // for a null request. Connect to it at once; it deletes itself after finished().
    AbstractReply *sendRequest(BCPtr<IBCRequest> request);

    // An answer's error text for display: the SDK's texts are Latin-1, the session's own
    // (such as the session-ended failure) UTF-8.
    static QString errorText(const QByteArray &error);

    bool isPending(const QByteArray &requestId) const { return m_pending.contains(requestId); }
    int pendingCount() const { return m_pending.size(); }

    // Answers every pending request with a failure carrying `error` (used when the session
    // ends, so no caller waits forever for an answer that cannot come).
    void failPending(const QByteArray &error);

signals:
    void requestCompleted(QByteArray requestId, BCPtr<IBCResponse> response);
    void requestFailed(QByteArray requestId, QByteArray error);

private:
    Q_INVOKABLE void sendRequestLater(BCPtr<IBCRequest> request);
    Q_INVOKABLE void onRequestCompleted(QByteArray requestId, BCPtr<IBCResponse> response);
    Q_INVOKABLE void onRequestFailed(QByteArray requestId, QByteArray error);

    friend class ResponseListener;

    BCPtr<IBCSession> m_session;
    ResponseListener *m_listener = nullptr;
    QSet<QByteArray> m_pending;
};

} // namespace haverlund::brokerconnect

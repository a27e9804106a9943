#pragma once

#include "marketdata/ListenerTarget.h"
#include "session/SdkMetaTypes.h"

#include <QByteArray>
#include <QMutex>
#include <QString>

namespace haverlund::brokerconnect {

class SessionClient;

// Re-posts the SDK's session statuses and login failures to the session client. The one
// step done on the SDK thread is the choice of the trading sub-session, which the SDK
// expects inside the status callback.
class SessionStatusListener : public ::brokerconnect::TThreadSafeAddRefImpl<IBCSessionStatus>
{
public:
    static const char *const kSubSessionNotFound; // "The specified sub session identifier is not found"

    SessionStatusListener(IBCSession *session, SessionClient *target);
    ~SessionStatusListener() override;

    // The profile's sub-session identifier and PIN, set before each login.
    void setSubSession(const QString &id, const QString &pin);

    void onSessionStatusChanged(BCSessionStatus status) override;
    void onLoginFailed(const char *error) override;

    void detach() { m_target.clear(); }

private:
    bool selectSubSession();

    BCPtr<IBCSession> m_session;
    ListenerTarget<SessionClient> m_target;
    QMutex m_mutex; // guards the sub-session values
    QByteArray m_subSessionId;
    QByteArray m_pin;
    BCSessionStatus m_lastStatus = Disconnected; // touched only by the SDK's dispatcher thread
};

} // namespace haverlund::brokerconnect

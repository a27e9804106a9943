#pragma once

#include "marketdata/ListenerTarget.h"
#include "session/SdkMetaTypes.h"

#include <QByteArray>
#include <QMutex>
#include <QString>

namespace haverlund::forexconnect {

class SessionClient;

// Re-posts the SDK's session statuses and login failures to the session client. The one
// step done on the SDK thread is the choice of the trading sub-session, which the SDK
// expects inside the status callback.
class SessionStatusListener : public ::forexconnect::TThreadSafeAddRefImpl<IO2GSessionStatus>
{
public:
    static const char *const kSubSessionNotFound; // "The specified sub session identifier is not found"

    SessionStatusListener(IO2GSession *session, SessionClient *target);
    ~SessionStatusListener() override;

    // The profile's sub-session identifier and PIN, set before each login.
    void setSubSession(const QString &id, const QString &pin);

    void onSessionStatusChanged(O2GSessionStatus status) override;
    void onLoginFailed(const char *error) override;

    void detach() { m_target.clear(); }

private:
    bool selectSubSession();

    O2G2Ptr<IO2GSession> m_session;
    ListenerTarget<SessionClient> m_target;
    QMutex m_mutex; // guards the sub-session values
    QByteArray m_subSessionId;
    QByteArray m_pin;
    O2GSessionStatus m_lastStatus = Disconnected; // touched only by the SDK's dispatcher thread
};

} // namespace haverlund::forexconnect

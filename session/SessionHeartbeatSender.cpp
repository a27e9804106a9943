#include "session/SessionHeartbeatSender.h"

#include "session/SessionClient.h"

namespace haverlund::forexconnect {

SessionHeartbeatSender::SessionHeartbeatSender(SessionClient *client)
    : QObject(client)
    , m_client(client)
{
    m_timer.setInterval(kDefaultIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &SessionHeartbeatSender::onTick);
    connect(client, &SessionClient::sessionStatusChanged, this, &SessionHeartbeatSender::onSessionStatusChanged);
}

void SessionHeartbeatSender::onSessionStatusChanged(IO2GSessionStatus::O2GSessionStatus status,
                                                    IO2GSessionStatus::O2GSessionStatus)
{
    if (status == IO2GSessionStatus::Disconnected) {
        m_lastServerTime = 0.0;
        m_timer.stop();
    } else if (status == IO2GSessionStatus::Connected
               || status == IO2GSessionStatus::ConnectedWithNeedToChangePassword) {
        m_lastServerTime = m_client->serverTimeOle();
        m_timer.start();
    }
}

void SessionHeartbeatSender::onTick()
{
    // A session that waits for a password change is connected too: without heartbeats the
    // monitor would log the user out before the password could be changed.
    const auto status = m_client->sdkStatus();
    if (status != IO2GSessionStatus::Connected && status != IO2GSessionStatus::ConnectedWithNeedToChangePassword)
        return;
    const double now = m_client->serverTimeOle();
    if (now > m_lastServerTime) {
        m_lastServerTime = now;
        emit heartbeat();
    }
}

} // namespace haverlund::forexconnect

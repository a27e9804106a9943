#include "session/SessionHeartbeatSender.h"

#include "session/SessionClient.h"

namespace haverlund::brokerconnect {

SessionHeartbeatSender::SessionHeartbeatSender(SessionClient *client)
    : QObject(client)
    , m_client(client)
{
    m_timer.setInterval(kDefaultIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &SessionHeartbeatSender::onTick);
    connect(client, &SessionClient::sessionStatusChanged, this, &SessionHeartbeatSender::onSessionStatusChanged);
}

void SessionHeartbeatSender::onSessionStatusChanged(IBCSessionStatus::BCSessionStatus status,
                                                    IBCSessionStatus::BCSessionStatus)
{
    if (status == IBCSessionStatus::Disconnected) {
        m_lastServerTime = 0.0;
        m_timer.stop();
    } else if (status == IBCSessionStatus::Connected
               || status == IBCSessionStatus::ConnectedWithNeedToChangePassword) {
        m_lastServerTime = m_client->serverTimeOle();
        m_timer.start();
    }
}

void SessionHeartbeatSender::onTick()
{
    // A session that waits for a password change is connected too: without heartbeats the
    // monitor would log the user out before the password could be changed.
    const auto status = m_client->sdkStatus();
    if (status != IBCSessionStatus::Connected && status != IBCSessionStatus::ConnectedWithNeedToChangePassword)
        return;
    const double now = m_client->serverTimeOle();
    if (now > m_lastServerTime) {
        m_lastServerTime = now;
        emit heartbeat();
    }
}

} // namespace haverlund::brokerconnect

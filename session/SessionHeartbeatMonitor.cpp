/*
 * Detects a session that has gone silent and logs in again with growing delays. Each heartbeat
 * restarts a single-shot timer; when it expires the session is logged out, and the resulting
 * Disconnected starts a second timer whose end asks the client for a login. Further Disconnected
 * statuses lengthen the delay until a connected status or cancel() resets it.
 */
#include "session/SessionHeartbeatMonitor.h"

#include "session/SessionClient.h"

#include <algorithm>

namespace haverlund::brokerconnect {

SessionHeartbeatMonitor::SessionHeartbeatMonitor(SessionClient *client)
    : QObject(client)
    , m_client(client)
{
    m_timer.setInterval(kDefaultTimeoutMs);
    m_timer.setSingleShot(true);
    m_relogin.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &SessionHeartbeatMonitor::onTimeout);
    connect(&m_relogin, &QTimer::timeout, this, &SessionHeartbeatMonitor::onReloginDue);
    connect(client, &SessionClient::sessionStatusChanged, this, &SessionHeartbeatMonitor::onSessionStatusChanged);
}

void SessionHeartbeatMonitor::onHeartbeat()
{
    m_timer.start();
}

void SessionHeartbeatMonitor::cancel()
{
    m_timer.stop();
    m_relogin.stop();
    m_timedOut = false;
    m_delay = 0;
}

void SessionHeartbeatMonitor::onSessionStatusChanged(IBCSessionStatus::BCSessionStatus status,
                                                     IBCSessionStatus::BCSessionStatus)
{
    if (status == IBCSessionStatus::Connected || status == IBCSessionStatus::ConnectedWithNeedToChangePassword) {
        m_timedOut = false;
        m_delay = 0;
        m_relogin.stop();
        // A new connection gets the full time-out before its first heartbeat is due.
        m_timer.start();
    } else if (status == IBCSessionStatus::Disconnected) {
        m_timer.stop();
        if (m_timedOut) {
            // Doubles the last delay and keeps it between 1 and 600: 0 gives 1, 1 gives 2, and 512
            // gives 600 instead of 1024.
            m_delay = std::max<quint64>(std::min<quint64>(2 * m_delay, kMaxDelaySeconds), 1);
            m_relogin.start(int(m_delay * quint64(m_delayUnitMs)));
        }
    }
}

void SessionHeartbeatMonitor::onTimeout()
{
    // Set before the logout, because the Disconnected handler schedules a login only when it finds
    // this flag.
    m_timedOut = true;
    m_timer.stop();
    m_client->automaticLogout();
}

void SessionHeartbeatMonitor::onReloginDue()
{
    // A second login while one runs would at best be refused by the SDK, at worst disturb
    // the first; the outcome of that one brings a connected status or the next Disconnected.
    switch (m_client->sdkStatus()) {
    case IBCSessionStatus::Connecting:
    case IBCSessionStatus::TradingSessionRequested:
    case IBCSessionStatus::Connected:
    case IBCSessionStatus::ConnectedWithNeedToChangePassword:
        return;
    default:
        m_client->automaticLogin();
    }
}

} // namespace haverlund::brokerconnect

/*
 * Turns a lost session into repeated login attempts. SessionLost sets a flag and starts the timer,
 * a connected status clears both, and Disconnected ends the ticking and asks for one more login if
 * a loss led to it. Each attempt goes through the client's automaticLogin(), which does nothing
 * once the user has logged out.
 */
#include "session/SessionConnectionWatchdog.h"

#include "session/SessionClient.h"

#include <QMetaObject>

namespace haverlund::brokerconnect {

SessionConnectionWatchdog::SessionConnectionWatchdog(SessionClient *client)
    : QObject(client)
    , m_client(client)
{
    m_timer.setInterval(kDefaultIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &SessionConnectionWatchdog::reconnect);
    connect(client, &SessionClient::sessionStatusChanged, this, &SessionConnectionWatchdog::onSessionStatusChanged);
}

void SessionConnectionWatchdog::start()
{
    m_timer.start();
}

void SessionConnectionWatchdog::stop()
{
    m_timer.stop();
    m_lost = false;
}

void SessionConnectionWatchdog::onSessionStatusChanged(IBCSessionStatus::BCSessionStatus status,
                                                       IBCSessionStatus::BCSessionStatus oldStatus)
{
    switch (status) {
    case IBCSessionStatus::SessionLost:
        m_lost = true;
        m_timer.start();
        break;
    case IBCSessionStatus::Connected:
    case IBCSessionStatus::ConnectedWithNeedToChangePassword:
        m_counter = 0;
        m_lost = false;
        m_timer.stop();
        break;
    case IBCSessionStatus::Disconnected:
        m_timer.stop();
        // The SDK may pass through Reconnecting before giving up: a loss that ends in
        // Disconnected logs in again whatever came in between.
        if (oldStatus == IBCSessionStatus::SessionLost || m_lost) {
            m_lost = false;
            // Queued, so the login starts only after the client has finished emitting this status
            // to its other receivers.
            QMetaObject::invokeMethod(m_client, [client = m_client] { client->automaticLogin(); }, Qt::QueuedConnection);
        }
        break;
    default:
        break;
    }
}

void SessionConnectionWatchdog::reconnect()
{
    ++m_counter;
    // Counting from zero, ticks 1 to 19 ask for a login; from the 20th on the timer still runs but
    // requests nothing. At 25 s a tick, the last attempt comes about 475 s after the loss.
    if (m_counter < kAttemptLimit)
        QMetaObject::invokeMethod(m_client, [client = m_client] { client->automaticLogin(); }, Qt::QueuedConnection);
}

} // namespace haverlund::brokerconnect

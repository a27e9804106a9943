#pragma once

#include "session/SdkMetaTypes.h"

#include <QObject>
#include <QTimer>

namespace haverlund::brokerconnect {

class SessionClient;

// Logs in again after the SDK reports the session lost: at once when the loss ends in
// Disconnected (also through Reconnecting), and on every tick while it lasts, at most 19
// times between two connected statuses.
class SessionConnectionWatchdog : public QObject
{
    Q_OBJECT

public:
    static constexpr int kDefaultIntervalMs = 25000;
    static constexpr int kAttemptLimit = 20;

    explicit SessionConnectionWatchdog(SessionClient *client);

    void setInterval(int ms) { m_timer.setInterval(ms); }
    bool isActive() const { return m_timer.isActive(); }
    int attempts() const { return m_counter; }

public slots:
    void start();
    void stop();

private slots:
    void onSessionStatusChanged(IBCSessionStatus::BCSessionStatus status,
                                IBCSessionStatus::BCSessionStatus oldStatus);
    void reconnect();

private:
    SessionClient *m_client;
    QTimer m_timer;
    int m_counter = 0;
    bool m_lost = false; // session lost since the last connected status
};

} // namespace haverlund::brokerconnect

#pragma once

#include "session/SdkMetaTypes.h"

#include <QObject>
#include <QTimer>

namespace haverlund::brokerconnect {

class SessionClient;

// Logs out when no heartbeat came for the time-out while connected, then logs in again on
// each following Disconnected status after 1, 2, 4 ... 512 s and then 600 s, until a
// connected status. A login already under way when the delay ends (the watchdog's, the
// user's) is left to finish: its Disconnected schedules the next attempt. The user's own
// logout cancels all of it.
class SessionHeartbeatMonitor : public QObject
{
    Q_OBJECT

public:
    static constexpr int kDefaultTimeoutMs = 40000;
    static constexpr quint64 kMaxDelaySeconds = 600;

    explicit SessionHeartbeatMonitor(SessionClient *client);

    void setTimeout(int ms) { m_timer.setInterval(ms); }
    // Length of one delay "second"; tests shorten it.
    void setDelayUnitMs(int ms) { m_delayUnitMs = ms; }

    bool isTimedOut() const { return m_timedOut; }
    quint64 delaySeconds() const { return m_delay; }
    bool isReloginScheduled() const { return m_relogin.isActive(); }
    bool isArmed() const { return m_timer.isActive(); }

public slots:
    void onHeartbeat();
    // The user (or shut-down) logged out: forget the time-out and any scheduled login.
    void cancel();

private slots:
    void onSessionStatusChanged(IBCSessionStatus::BCSessionStatus status,
                                IBCSessionStatus::BCSessionStatus oldStatus);
    void onTimeout();
    void onReloginDue();

private:
    SessionClient *m_client;
    QTimer m_timer;
    QTimer m_relogin;
    int m_delayUnitMs = 1000;
    quint64 m_delay = 0;
    bool m_timedOut = false;
};

} // namespace haverlund::brokerconnect

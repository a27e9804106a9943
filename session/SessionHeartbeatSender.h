#pragma once

#include "session/SdkMetaTypes.h"

#include <QObject>
#include <QTimer>

namespace haverlund::brokerconnect {

class SessionClient;

// Watches the broker's server clock while connected: every tick on which it has advanced
// emits heartbeat().
class SessionHeartbeatSender : public QObject
{
    Q_OBJECT

public:
    static constexpr int kDefaultIntervalMs = 10000;

    explicit SessionHeartbeatSender(SessionClient *client);

    void setInterval(int ms) { m_timer.setInterval(ms); }
    int interval() const { return m_timer.interval(); }
    bool isActive() const { return m_timer.isActive(); }

signals:
    void heartbeat();

private slots:
    void onSessionStatusChanged(IBCSessionStatus::BCSessionStatus status,
                                IBCSessionStatus::BCSessionStatus oldStatus);
    void onTick();

private:
    SessionClient *m_client;
    QTimer m_timer;
    double m_lastServerTime = 0.0;
};

} // namespace haverlund::brokerconnect

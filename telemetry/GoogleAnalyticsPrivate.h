#pragma once

#include "telemetry/QueuedHit.h"

#include <QBasicTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

namespace tlm {

// Builds usage hits of the analytics measurement protocol (version 1), queues them and posts
// one per tick, and the next one at once after each accepted post. Private by construction:
// nothing is queued while telemetry is off or before the application gave a client id, the
// queue holds at most maximumQueued hits, and nothing is stored on disk.
class GoogleAnalyticsPrivate : public QObject
{
    Q_OBJECT
public:
    static constexpr int maximumQueued = 100;
    static constexpr int defaultSendPeriodMs = 120000;

    explicit GoogleAnalyticsPrivate(QObject *parent = nullptr);
    ~GoogleAnalyticsPrivate() override;

    static QUrl defaultEndpoint();

    void setEndpoint(const QUrl &endpoint) { m_endpoint = endpoint; }
    QUrl endpoint() const { return m_endpoint; }
    void setNetworkAccessManager(QNetworkAccessManager *manager);
    void setTrackingId(const QString &id) { m_trackingId = id; }
    void setAppName(const QString &name);
    void setAppId(const QString &id) { m_appId = id; }
    void setAppVersion(const QString &version);
    // Empty until the application gives one; a null UUID counts as none.
    void setClientId(const QString &id) { m_clientId = id; }
    QString clientId() const { return m_clientId; }
    void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }
    // The period of the send timer; the application keeps the default.
    void setSendPeriod(int milliseconds) { m_sendPeriodMs = milliseconds; }
    int sendPeriod() const { return m_sendPeriodMs; }
    // Where the queue and qt times come from; the tests step it by hand.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    void startSending();
    void sendAppView(const QString &screenName);
    void sendEvent(const QString &category, const QString &action, const QString &label, qint64 value);
    void sendQueuedHit();

    QVariantMap commonParameters() const;
    QVariantMap appViewHit(const QString &screenName) const;
    QVariantMap eventHit(const QString &category, const QString &action, const QString &label, qint64 value) const;
    void enqueue(const QVariantMap &parameters);

    const QList<QueuedHit> &queue() const { return m_queue; }
    int hitsInFlight() const { return m_inFlight.size(); }
    QString userAgent() const { return m_userAgent; }
    // The user agent the next post carries: "Mozilla/5.0 (<system>) <name>/<version>".
    QString buildUserAgent() const;

    // name=value pairs in ascending order of the names, every name and value percent-encoded.
    static QByteArray encodeBody(const QVariantMap &parameters);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    void append(const QueuedHit &hit);
    void sendHit(QueuedHit hit);
    void postHit(const QueuedHit &hit);
    void onResponse(QNetworkReply *reply);

    QUrl m_endpoint;
    QString m_trackingId;
    QString m_appName;
    QString m_appId;
    QString m_appVersion;
    QString m_clientId;
    QString m_userAgent;
    QPointer<QNetworkAccessManager> m_manager;
    QHash<QNetworkReply *, QueuedHit> m_inFlight;
    QList<QueuedHit> m_queue;
    int m_sendPeriodMs = defaultSendPeriodMs;
    QBasicTimer m_sendTimer;
    bool m_enabled = false;
    std::function<QDateTime()> m_clock;
};

} // namespace tlm

#pragma once

#include <QObject>
#include <QString>

class QNetworkAccessManager;
class QSettings;
class QUrl;
class QUuid;

namespace tlm {

class GoogleAnalyticsPrivate;

// The program's usage telemetry client. The application creates one, gives it its network
// manager, ids and settings, starts sending, and reports screen views and events through it.
class GoogleAnalytics : public QObject
{
    Q_OBJECT
public:
    explicit GoogleAnalytics(QObject *parent = nullptr);
    ~GoogleAnalytics() override;

    // The key of config.ini that names the collector.
    static QString endpointKey();
    // The collector that the settings name, when it is an http or https address; otherwise
    // the default, with a warning.
    static QUrl configuredEndpoint(const QSettings &settings);

    void setNetworkAccessManager(QNetworkAccessManager *manager);
    void setEndpoint(const QUrl &endpoint);
    void setTrackingId(const QString &id);
    void setAppName(const QString &name);
    void setAppId(const QString &id);
    void setAppVersion(const QString &version);
    // The id travels without its braces; a null UUID leaves the client without one, and a
    // client without an id sends nothing.
    void setClientId(const QUuid &id);
    QString clientId() const;
    void setEnabled(bool enabled);
    bool isEnabled() const;

    void startSending();
    void sendAppView(const QString &screenName);
    // An empty label and a value of 0 or less are left out of the hit.
    void sendEvent(const QString &category, const QString &action, const QString &label = QString(),
                   qint64 value = -1);
    void sendQueuedHit();

    GoogleAnalyticsPrivate *d() const { return m_d; }

private:
    GoogleAnalyticsPrivate *m_d;
};

} // namespace tlm

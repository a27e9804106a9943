/*
 * Passes each call on to a GoogleAnalyticsPrivate, which builds, queues and posts the hits.
 * Tracking id and client id must be set before the first view or event, because a hit made without
 * either is dropped, not held back.
 */
#include "telemetry/GoogleAnalytics.h"

#include "telemetry/CollectorAddress.h"
#include "telemetry/GoogleAnalyticsPrivate.h"

#include <QUrl>
#include <QUuid>

namespace tlm {

// The private object is a child of this one, so QObject deletes it and the destructor has nothing
// to do.
GoogleAnalytics::GoogleAnalytics(QObject *parent) : QObject(parent), m_d(new GoogleAnalyticsPrivate(this))
{
}

GoogleAnalytics::~GoogleAnalytics() = default;

QString GoogleAnalytics::endpointKey()
{
    return QStringLiteral("telemetry/endpoint");
}

QUrl GoogleAnalytics::configuredEndpoint(const QSettings &settings)
{
    // Hits tell what the user does: they go to no other kind of address.
    return CollectorAddress::fromSettings(settings, endpointKey(), GoogleAnalyticsPrivate::defaultEndpoint(),
                                          "GoogleAnalytics", "telemetry collector's address");
}

void GoogleAnalytics::setNetworkAccessManager(QNetworkAccessManager *manager)
{
    m_d->setNetworkAccessManager(manager);
}

void GoogleAnalytics::setEndpoint(const QUrl &endpoint)
{
    m_d->setEndpoint(endpoint);
}

void GoogleAnalytics::setTrackingId(const QString &id)
{
    m_d->setTrackingId(id);
}

void GoogleAnalytics::setAppName(const QString &name)
{
    m_d->setAppName(name);
}

void GoogleAnalytics::setAppId(const QString &id)
{
    m_d->setAppId(id);
}

void GoogleAnalytics::setAppVersion(const QString &version)
{
    m_d->setAppVersion(version);
}

void GoogleAnalytics::setClientId(const QUuid &id)
{
    // A null UUID still has a text form, which would pass the later tests for an empty id.
    if (id.isNull()) {
        m_d->setClientId(QString());
        return;
    }
    m_d->setClientId(id.toString(QUuid::WithoutBraces));
}

QString GoogleAnalytics::clientId() const
{
    return m_d->clientId();
}

void GoogleAnalytics::setEnabled(bool enabled)
{
    m_d->setEnabled(enabled);
}

bool GoogleAnalytics::isEnabled() const
{
    return m_d->isEnabled();
}

// The network manager should be set by now: a hit is taken off the queue before the manager is
// tested, and is lost without one.
void GoogleAnalytics::startSending()
{
    m_d->startSending();
}

void GoogleAnalytics::sendAppView(const QString &screenName)
{
    m_d->sendAppView(screenName);
}

void GoogleAnalytics::sendEvent(const QString &category, const QString &action, const QString &label, qint64 value)
{
    m_d->sendEvent(category, action, label, value);
}

// Takes the oldest hit; does nothing when the queue is empty.
void GoogleAnalytics::sendQueuedHit()
{
    m_d->sendQueuedHit();
}

} // namespace tlm

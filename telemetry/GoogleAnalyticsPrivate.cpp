#include "telemetry/GoogleAnalyticsPrivate.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QOperatingSystemVersion>
#include <QScreen>
#include <QSysInfo>
#include <QTimerEvent>

namespace tlm {

GoogleAnalyticsPrivate::GoogleAnalyticsPrivate(QObject *parent)
    : QObject(parent)
    , m_endpoint(defaultEndpoint())
    , m_appName(QCoreApplication::applicationName())
    , m_appVersion(QCoreApplication::applicationVersion())
    , m_clock([] { return QDateTime::currentDateTimeUtc(); })
{
}

GoogleAnalyticsPrivate::~GoogleAnalyticsPrivate()
{
    // Hits still on their way are lost with the process; their replies must not call back.
    // Every reply in the map is alive: one that went first has taken its entry with it.
    for (auto it = m_inFlight.cbegin(); it != m_inFlight.cend(); ++it) {
        it.key()->disconnect(this);
        it.key()->deleteLater();
    }
}

QUrl GoogleAnalyticsPrivate::defaultEndpoint()
{
    return QUrl(QStringLiteral("https://www.google-analytics.com/collect"));
}

void GoogleAnalyticsPrivate::setNetworkAccessManager(QNetworkAccessManager *manager)
{
    m_manager = manager;
}

void GoogleAnalyticsPrivate::setAppName(const QString &name)
{
    m_appName = name;
    m_userAgent.clear();
}

void GoogleAnalyticsPrivate::setAppVersion(const QString &version)
{
    m_appVersion = version;
    m_userAgent.clear();
}

void GoogleAnalyticsPrivate::setEnabled(bool enabled)
{
    m_enabled = enabled;
    // Turning telemetry off forgets what was waiting.
    if (!enabled)
        m_queue.clear();
}

void GoogleAnalyticsPrivate::startSending()
{
    if (m_sendPeriodMs > 0)
        m_sendTimer.start(m_sendPeriodMs, this);
}

void GoogleAnalyticsPrivate::sendAppView(const QString &screenName)
{
    enqueue(appViewHit(screenName));
}

void GoogleAnalyticsPrivate::sendEvent(const QString &category, const QString &action, const QString &label,
                                       qint64 value)
{
    enqueue(eventHit(category, action, label, value));
}

void GoogleAnalyticsPrivate::sendQueuedHit()
{
    if (!m_queue.isEmpty())
        sendHit(m_queue.takeFirst());
}

QVariantMap GoogleAnalyticsPrivate::commonParameters() const
{
    QVariantMap map;
    map.insert(QStringLiteral("v"), QStringLiteral("1"));
    map.insert(QStringLiteral("tid"), m_trackingId);
    map.insert(QStringLiteral("aip"), QStringLiteral("1"));
    map.insert(QStringLiteral("ds"), QStringLiteral("app"));
    map.insert(QStringLiteral("cid"), m_clientId);
    map.insert(QStringLiteral("an"), m_appName);
    if (!m_appId.isEmpty())
        map.insert(QStringLiteral("aid"), m_appId);
    map.insert(QStringLiteral("av"), m_appVersion);
    map.insert(QStringLiteral("ul"), QLocale::system().bcp47Name());
    const QScreen *screen = qobject_cast<QGuiApplication *>(QCoreApplication::instance())
                                ? QGuiApplication::primaryScreen()
                                : nullptr;
    const QSize size = screen ? screen->size() : QSize(0, 0);
    map.insert(QStringLiteral("sr"), QStringLiteral("%1x%2").arg(size.width()).arg(size.height()));
    map.insert(QStringLiteral("sd"), QString::number(screen ? screen->depth() : 0));
    map.insert(QStringLiteral("z"), QString::number(m_clock().toMSecsSinceEpoch()));
    return map;
}

QVariantMap GoogleAnalyticsPrivate::appViewHit(const QString &screenName) const
{
    if (m_trackingId.isEmpty())
        return {};
    QVariantMap map = commonParameters();
    map.insert(QStringLiteral("t"), QStringLiteral("appview"));
    map.insert(QStringLiteral("cd"), screenName);
    return map;
}

QVariantMap GoogleAnalyticsPrivate::eventHit(const QString &category, const QString &action, const QString &label,
                                             qint64 value) const
{
    if (m_trackingId.isEmpty() || category.isEmpty() || action.isEmpty())
        return {};
    QVariantMap map = commonParameters();
    map.insert(QStringLiteral("t"), QStringLiteral("event"));
    map.insert(QStringLiteral("ec"), category);
    map.insert(QStringLiteral("ea"), action);
    if (!label.isEmpty())
        map.insert(QStringLiteral("el"), label);
    if (value > 0)
        map.insert(QStringLiteral("ev"), QString::number(value));
    return map;
}

void GoogleAnalyticsPrivate::enqueue(const QVariantMap &parameters)
{
    // Nothing is kept while the user has telemetry off or before there is a client id, and a
    // hit without parameters would only carry its queue time.
    if (!m_enabled || m_clientId.isEmpty() || parameters.isEmpty())
        return;
    append({m_clock(), parameters});
}

void GoogleAnalyticsPrivate::append(const QueuedHit &hit)
{
    m_queue.append(hit);
    // While the collector stays away the oldest hits give way.
    while (m_queue.size() > maximumQueued)
        m_queue.removeFirst();
}

void GoogleAnalyticsPrivate::sendHit(QueuedHit hit)
{
    hit.parameters.insert(QStringLiteral("qt"), QString::number(hit.time.msecsTo(m_clock())));
    postHit(hit);
}

void GoogleAnalyticsPrivate::postHit(const QueuedHit &hit)
{
    if (!m_enabled || !m_manager || m_clientId.isEmpty() || hit.parameters.value(QStringLiteral("cid")).toString().isEmpty())
        return;
    if (m_userAgent.isEmpty())
        m_userAgent = buildUserAgent();

    QNetworkRequest request(m_endpoint);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    request.setHeader(QNetworkRequest::UserAgentHeader, m_userAgent);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    QNetworkReply *reply = m_manager->post(request, encodeBody(hit.parameters));
    m_inFlight.insert(reply, hit);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onResponse(reply); });
    // A reply belongs to its manager, which deletes it when it goes itself (at quit, before
    // this client); its hit goes with it, lost as at exit.
    connect(reply, &QObject::destroyed, this, [this, reply] { m_inFlight.remove(reply); });
}

void GoogleAnalyticsPrivate::onResponse(QNetworkReply *reply)
{
    const auto it = m_inFlight.find(reply);
    if (it == m_inFlight.end())
        return;
    const QueuedHit hit = it.value();
    m_inFlight.erase(it);
    reply->deleteLater();

    switch (reply->error()) {
    case QNetworkReply::NoError:
        // The collector answers: drain the queue one hit after another.
        sendQueuedHit();
        break;
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::TemporaryNetworkFailureError:
        // Tried again later, keeping its first queue time so that qt tells the delay.
        if (m_enabled)
            append(hit);
        break;
    default:
        break;
    }
}

void GoogleAnalyticsPrivate::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_sendTimer.timerId()) {
        sendQueuedHit();
        return;
    }
    QObject::timerEvent(event);
}

QString GoogleAnalyticsPrivate::buildUserAgent() const
{
    QStringList system;
#if defined(Q_OS_WIN)
    const QOperatingSystemVersion os = QOperatingSystemVersion::current();
    system << QStringLiteral("Windows NT %1.%2").arg(qMax(0, os.majorVersion())).arg(qMax(0, os.minorVersion()));
#else
    // The name of this system and its kernel, in the same "name major.minor" shape.
    const QStringList kernel = QSysInfo::kernelVersion().split(QLatin1Char('.'));
    QString kernelType = QSysInfo::kernelType();
    if (!kernelType.isEmpty())
        kernelType[0] = kernelType.at(0).toUpper();
    system << QStringLiteral("%1 %2.%3")
                  .arg(kernelType)
                  .arg(kernel.value(0).toInt())
                  .arg(kernel.value(1).section(QLatin1Char('-'), 0, 0).toInt());
#endif
    if (QSysInfo::currentCpuArchitecture() == QLatin1String("x86_64") &&
        QSysInfo::buildCpuArchitecture() == QLatin1String("i386"))
        system << QStringLiteral("WOW64");
    system << QLocale::system().bcp47Name();
    return QStringLiteral("Mozilla/5.0 (%1) %2/%3").arg(system.join(QLatin1String("; ")), m_appName, m_appVersion);
}

QByteArray GoogleAnalyticsPrivate::encodeBody(const QVariantMap &parameters)
{
    // QVariantMap iterates in ascending key order. Everything outside the unreserved set is
    // escaped, "+" included, which a form body would otherwise read as a blank.
    QByteArray body;
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it) {
        if (!body.isEmpty())
            body += '&';
        body += QUrl::toPercentEncoding(it.key());
        body += '=';
        body += QUrl::toPercentEncoding(it.value().toString());
    }
    return body;
}

} // namespace tlm

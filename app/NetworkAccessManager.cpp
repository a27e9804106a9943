/*
 * Keeps one lazily made network manager for the process and, apart from it, applies the configured
 * proxy to whichever manager the caller passes in. instance() makes the object on first use, and
 * destroy() deletes it and resets the pointer, so a later instance() makes a new one and clears
 * the cache again; exists() asks without creating.
 */
#include "app/NetworkAccessManager.h"

#include "session/StoredPassword.h"
#include "shell/CheckedSettings.h"

#include <QNetworkDiskCache>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QSettings>
#include <QStandardPaths>

#include <climits>

namespace {
NetworkAccessManager *g_instance = nullptr;
}

NetworkAccessManager::NetworkAccessManager(QObject *parent)
    : QNetworkAccessManager(parent)
{
    auto *cache = new QNetworkDiskCache(this);
    // The folder is set before clear(), which works on the current cache folder.
    cache->setCacheDirectory(QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
    // Nothing cached survives a restart.
    cache->clear();
    cache->setMaximumCacheSize(cacheSize);
    setCache(cache);
}

NetworkAccessManager *NetworkAccessManager::instance()
{
    if (!g_instance)
        g_instance = new NetworkAccessManager;
    return g_instance;
}

bool NetworkAccessManager::exists()
{
    return g_instance != nullptr;
}

void NetworkAccessManager::destroy()
{
    delete g_instance;
    g_instance = nullptr;
}

void applyProxySettings(QNetworkAccessManager *manager, CheckedSettings &settings)
{
    // For types 0 and 1 this stays a default-constructed proxy, which leaves the choice to the
    // application-wide setting: for 1, the system's proxy.
    QNetworkProxy proxy;
    const int type = settings.intValue(QStringLiteral("proxy/proxyType"), 0, INT_MIN, INT_MAX);
    // "System proxy settings": what the system says for each request, not the manual fields.
    QNetworkProxyFactory::setUseSystemConfiguration(type == 1);
    if (type != 0 && type != 1) {
        // 1 is SOCKS5 and 3 is HTTP; other values give NoProxy, and then the host and port set
        // below have no effect.
        switch (settings.intValue(QStringLiteral("proxy/proxyProtocol"), 0, INT_MIN, INT_MAX)) {
        case 1:
            proxy.setType(QNetworkProxy::Socks5Proxy);
            break;
        case 3:
            proxy.setType(QNetworkProxy::HttpProxy);
            break;
        default:
            proxy.setType(QNetworkProxy::NoProxy);
            break;
        }
        proxy.setHostName(settings.stringValue(QStringLiteral("proxy/hostName")));
        proxy.setPort(quint16(settings.intValue(QStringLiteral("proxy/port"), 0, 0, 65535)));
        proxy.setUser(settings.stringValue(QStringLiteral("proxy/user")));
        // An unreadable stored password leaves the proxy without one.
        const QByteArray stored = settings.stringValue(QStringLiteral("proxy/password")).toLatin1();
        if (!stored.isEmpty())
            proxy.setPassword(QString::fromUtf8(haverlund::brokerconnect::decryptStoredPassword(stored)));
    }
    manager->setProxy(proxy);
}

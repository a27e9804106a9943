#include "app/NetworkAccessManager.h"

#include "session/StoredPassword.h"

#include <QNetworkDiskCache>
#include <QNetworkProxy>
#include <QSettings>
#include <QStandardPaths>

namespace {
NetworkAccessManager *g_instance = nullptr;
}

NetworkAccessManager::NetworkAccessManager(QObject *parent)
    : QNetworkAccessManager(parent)
{
    auto *cache = new QNetworkDiskCache(this);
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

void applyProxySettings(QNetworkAccessManager *manager, QSettings &settings)
{
    QNetworkProxy proxy;
    settings.beginGroup(QStringLiteral("proxy"));
    if (settings.value(QStringLiteral("proxyType")).toInt() != 0) {
        switch (settings.value(QStringLiteral("proxyProtocol")).toInt()) {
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
        proxy.setHostName(settings.value(QStringLiteral("hostName")).toString());
        proxy.setPort(quint16(settings.value(QStringLiteral("port")).toUInt()));
        proxy.setUser(settings.value(QStringLiteral("user")).toString());
        // An unreadable stored password leaves the proxy without one.
        const QByteArray stored = settings.value(QStringLiteral("password")).toString().toLatin1();
        if (!stored.isEmpty())
            proxy.setPassword(QString::fromUtf8(haverlund::forexconnect::decryptStoredPassword(stored)));
    }
    settings.endGroup();
    manager->setProxy(proxy);
}

/*
 * Checks the disk cache of the shared network access manager and how stored proxy settings are
 * turned into a QNetworkProxy. The proxy test writes a row's values to a temporary ini file,
 * applies them to a manager of its own and reads the result from that manager and from Qt's
 * process-wide switch for system proxies. The switch is cleared before and after, so no row
 * inherits it from another.
 */
#include "common/TestMain.h"

#include "shell/CheckedSettings.h"

#include "app/NetworkAccessManager.h"

#include <QNetworkDiskCache>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTest>

class tst_NetworkAccessManager : public QObject
{
    Q_OBJECT

private slots:
    void cacheIsSmallAndPerUser()
    {
        auto *cache = qobject_cast<QNetworkDiskCache *>(NetworkAccessManager::instance()->cache());
        QVERIFY(cache);
        // 4 x 1024 x 1024 bytes, that is 4 MiB.
        QCOMPARE(cache->maximumCacheSize(), qint64(4194304));
        // A slash at the end of the cache directory is cut off first, since the standard location
        // is given without one.
        QCOMPARE(cache->cacheDirectory().chopped(cache->cacheDirectory().endsWith('/') ? 1 : 0),
                 QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
        QCOMPARE(NetworkAccessManager::instance(), NetworkAccessManager::instance());
    }

    void proxy_data()
    {
        QTest::addColumn<int>("proxyType");
        QTest::addColumn<int>("protocol");
        QTest::addColumn<int>("expectedType");
        QTest::addColumn<QString>("expectedHost");
        // With proxyType 0 the protocol is ignored: 3 would mean HTTP under type 2, yet the
        // manager keeps its default proxy and no host.
        QTest::newRow("none") << 0 << 3 << int(QNetworkProxy::DefaultProxy) << QString();
        // System proxy settings: the system's configuration, not the host typed for a manual one.
        QTest::newRow("system") << 1 << 1 << int(QNetworkProxy::DefaultProxy) << QString();
        QTest::newRow("socks") << 2 << 1 << int(QNetworkProxy::Socks5Proxy) << QStringLiteral("proxy.local");
        QTest::newRow("http") << 2 << 3 << int(QNetworkProxy::HttpProxy) << QStringLiteral("proxy.local");
        // A protocol without a mapping gives NoProxy, though the host, port and user are still
        // carried over.
        QTest::newRow("unknown protocol") << 2 << 2 << int(QNetworkProxy::NoProxy) << QStringLiteral("proxy.local");
    }

    void proxy()
    {
        QFETCH(int, proxyType);
        QFETCH(int, protocol);
        QFETCH(int, expectedType);
        QFETCH(QString, expectedHost);
        QTemporaryFile file;
        // Opening creates the file and its name; it stays on disk, closed, until `file` is
        // destroyed.
        QVERIFY(file.open());
        file.close();
        QSettings settings(file.fileName(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("proxy/proxyType"), proxyType);
        settings.setValue(QStringLiteral("proxy/proxyProtocol"), protocol);
        settings.setValue(QStringLiteral("proxy/hostName"), QStringLiteral("proxy.local"));
        settings.setValue(QStringLiteral("proxy/port"), 70000 + 8080 - 70000);
        settings.setValue(QStringLiteral("proxy/user"), QStringLiteral("bob"));

        QNetworkAccessManager manager;
        CheckedSettings checked(&settings);
        QNetworkProxyFactory::setUseSystemConfiguration(false);
        applyProxySettings(&manager, checked);
        // Read into a variable first, so the switch is already off again if the comparison fails
        // and returns.
        const bool system = QNetworkProxyFactory::usesSystemConfiguration();
        QNetworkProxyFactory::setUseSystemConfiguration(false);
        QCOMPARE(system, proxyType == 1);
        QVERIFY(checked.problems().isEmpty());
        const QNetworkProxy proxy = manager.proxy();
        QCOMPARE(int(proxy.type()), expectedType);
        QCOMPARE(proxy.hostName(), expectedHost);
        if (proxyType == 2) {
            QCOMPARE(proxy.port(), quint16(8080));
            QCOMPARE(proxy.user(), QStringLiteral("bob"));
        }
    }
};

VANTOREL_TEST_CLASS(tst_NetworkAccessManager)
#include "tst_NetworkAccessManager.moc"

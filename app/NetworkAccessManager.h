#pragma once

#include <QNetworkAccessManager>

class QSettings;

// The one network manager for the program's own HTTP traffic (telemetry, news, reports):
// a small disk cache emptied at every start, and the proxy the user configured.
class NetworkAccessManager : public QNetworkAccessManager
{
    Q_OBJECT
public:
    static constexpr qint64 cacheSize = 4194304;

    static NetworkAccessManager *instance();
    static bool exists();
    static void destroy();

private:
    explicit NetworkAccessManager(QObject *parent = nullptr);
};

class CheckedSettings;

// Reads the group "proxy" of an open config.ini and sets the proxy on the manager.
void applyProxySettings(QNetworkAccessManager *manager, CheckedSettings &settings);

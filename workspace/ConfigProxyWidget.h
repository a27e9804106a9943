#pragma once

#include <QWidget>

class QSettings;

namespace Ui {
class ConfigProxyWidget;
}

// The proxy of the program, group "proxy" of config.ini: none, the system's settings, or a
// manual SOCKS 5 or HTTP proxy. The password is stored only in the session cipher's form.
class ConfigProxyWidget : public QWidget
{
    Q_OBJECT

public:
    ConfigProxyWidget(QWidget *parent = nullptr, const QString &hostName = QString(), quint16 port = 0,
                      const QString &user = QString(), const QString &password = QString());
    ~ConfigProxyWidget() override;

    Ui::ConfigProxyWidget *form() const { return ui; }

public slots:
    void readSettings(QSettings &settings);
    // False when the password could not be put in its stored form; nothing is then written.
    bool writeSettings(QSettings &settings);

private:
    Ui::ConfigProxyWidget *ui;
};

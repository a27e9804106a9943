/*
 * Edits the proxy choice and carries it between the form and the "proxy" group of the settings.
 * The choice is stored as a number, 0 for none, 1 for the system's and 2 for a manual proxy, and
 * the manual proxy's kind under a key of its own. The password passes through the session cipher
 * both ways, and writing encrypts it before touching the settings, so a failure there leaves the
 * keys as they were.
 */
#include "workspace/ConfigProxyWidget.h"

#include "session/StoredPassword.h"

#include "ui_ConfigProxyWidget.h"

#include <QNetworkProxy>
#include <QSettings>

ConfigProxyWidget::ConfigProxyWidget(QWidget *parent, const QString &hostName, quint16 port, const QString &user,
                                     const QString &password)
    : QWidget(parent), ui(new Ui::ConfigProxyWidget)
{
    ui->setupUi(this);
    // Each item carries its QNetworkProxy type as data; the settings store that number, so they do
    // not depend on the order of the items.
    ui->proxyType->addItem(tr("SOCKS v5 Host"), int(QNetworkProxy::Socks5Proxy));
    ui->proxyType->addItem(tr("HTTP Proxy"), int(QNetworkProxy::HttpProxy));
    ui->hostName->setText(hostName);
    ui->port->setValue(port);
    ui->user->setText(user);
    ui->password->setText(password);
    if (user.isEmpty() && password.isEmpty())
        ui->authentication->setChecked(false);
}

ConfigProxyWidget::~ConfigProxyWidget()
{
    delete ui;
}

void ConfigProxyWidget::readSettings(QSettings &settings)
{
    settings.beginGroup(QStringLiteral("proxy"));
    switch (settings.value(QStringLiteral("proxyType"), 0).toInt()) {
    case 1:
        ui->systemProxy->setChecked(true);
        break;
    case 2:
        ui->userProxy->setChecked(true);
        break;
    // A missing or unknown value means no proxy.
    default:
        ui->noProxy->setChecked(true);
        break;
    }
    // A number that matches neither item, such as the default 0, gives index -1 and leaves nothing
    // selected; writeSettings stores that as 0 again.
    ui->proxyType->setCurrentIndex(ui->proxyType->findData(settings.value(QStringLiteral("proxyProtocol"), 0).toInt()));
    ui->hostName->setText(settings.value(QStringLiteral("hostName")).toString());
    ui->port->setValue(quint16(settings.value(QStringLiteral("port"), 0).toUInt()));
    ui->user->setText(settings.value(QStringLiteral("user")).toString());
    // Latin-1 maps each character to one byte, so this gives back the bytes writeSettings turned
    // into text.
    const QByteArray stored = settings.value(QStringLiteral("password")).toString().toLatin1();
    ui->password->setText(stored.isEmpty() ? QString()
                                           : QString::fromUtf8(haverlund::brokerconnect::decryptStoredPassword(stored)));
    settings.endGroup();
}

bool ConfigProxyWidget::writeSettings(QSettings &settings)
{
    // An empty password is stored empty without the cipher, so an empty result for any other text
    // is taken as a failure.
    const QByteArray clear = ui->password->text().toUtf8();
    const QByteArray stored = clear.isEmpty() ? QByteArray() : haverlund::brokerconnect::encryptStoredPassword(clear);
    // The cipher failed: keeping the old value beats storing the password readable.
    if (!clear.isEmpty() && stored.isEmpty())
        return false;
    settings.beginGroup(QStringLiteral("proxy"));
    int type = 0;
    if (ui->systemProxy->isChecked())
        type = 1;
    else if (ui->userProxy->isChecked())
        type = 2;
    settings.setValue(QStringLiteral("proxyType"), type);
    settings.setValue(QStringLiteral("proxyProtocol"),
                      ui->proxyType->currentIndex() < 0 ? 0 : ui->proxyType->currentData().toInt());
    settings.setValue(QStringLiteral("hostName"), ui->hostName->text());
    settings.setValue(QStringLiteral("port"), quint16(ui->port->value()));
    settings.setValue(QStringLiteral("user"), ui->user->text());
    settings.setValue(QStringLiteral("password"), QString::fromLatin1(stored));
    settings.endGroup();
    return true;
}

#include "app/OptionDialog.h"

#include "app/VantorelApplication.h"
#include "app/VantorelSettings.h"
#include "shell/Folders.h"
#include "workspace/ConfigLocaleWidget.h"
#include "workspace/ConfigProxyWidget.h"
#include "workspace/DataRangeSettingsPage.h"

#include "ui_OptionDialog.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QMenu>
#include <QSettings>
#include <QStandardPaths>
#include <cmath>

namespace {

constexpr int kLargestSide = 16384;

VantorelSettings *settings()
{
    VantorelApplication *app = VantorelApplication::instance();
    return app ? app->globalSettings() : nullptr;
}

} // namespace

OptionDialog::OptionDialog(QWidget *parent) : QDialog(parent), ui(new Ui::OptionDialog)
{
    ui->setupUi(this);
    m_dataRange = new DataRangeSettingsPage(
        [](int unit) { return VantorelSettings::maximumQuotesCount(hvdata::marketdata::DataIntervalType(unit)); },
        ui->tabData);
    m_dataRange->setObjectName(QStringLiteral("dataRange"));
    ui->dataLayout->addWidget(m_dataRange, 0, 0);
    m_proxy = new ConfigProxyWidget(ui->tabProxy, QString(), 0, QString(), QString());
    m_proxy->setObjectName(QStringLiteral("proxy"));
    ui->proxyLayout->addWidget(m_proxy);
    m_locale = new ConfigLocaleWidget(ui->scrollAreaLocaleContents);
    m_locale->setObjectName(QStringLiteral("widgetConfLocale"));
    ui->localeLayout->addWidget(m_locale);
    ui->listWidget->setCurrentRow(-1);

    readSettings();
    connect(this, &QDialog::accepted, this, &OptionDialog::writeSettings);
    connect(this, &QDialog::rejected, this, &OptionDialog::readSettings);
    connect(ui->buttonBox, &QDialogButtonBox::clicked, this, &OptionDialog::slotClicked);
    auto *menu = new QMenu(ui->identityPlatePreview);
    menu->addAction(tr("Restore Default"), this, &OptionDialog::restoreDefaultIdentityPlate);
    ui->identityPlatePreview->setMenu(menu);
    ui->identityPlatePreview->setPopupMode(QToolButton::MenuButtonPopup);
}

OptionDialog::~OptionDialog()
{
    delete ui;
}

QString OptionDialog::identityPlatePath()
{
    return QStringLiteral("%1/%2").arg(dataDir(QStringLiteral("assets")), QStringLiteral("identity-plate.png"));
}

bool OptionDialog::isUsableImage(const QString &path, QString *reason)
{
    QImageReader reader(path);
    const QSize size = reader.size();
    if (size.width() > kLargestSide || size.height() > kLargestSide) {
        if (reason)
            *reason = tr("The image is larger than %1 pixels a side").arg(kLargestSide);
        return false;
    }
    if (reader.read().isNull()) {
        if (reason)
            *reason = reader.errorString();
        return false;
    }
    return true;
}

void OptionDialog::setPendingIdentityPlate(const QString &path)
{
    m_pendingIdentityPlate = path;
    showIdentityPlate(path);
}

void OptionDialog::readSettings()
{
    VantorelSettings *s = settings();
    if (s) {
        ui->stayInDrawingMode->setChecked(s->stayInDrawingMode());
        ui->magnetEnabled->setChecked(s->magnetEnabled());
        ui->autosave->setChecked(s->autosave());
        ui->saveInterval->setValue(s->saveInterval());
    }
    ui->notificationsEnabled->setChecked(VantorelApplication::soundEnabled());
    QSettings config(configFile(), QSettings::IniFormat);
    m_proxy->readSettings(config);
    if (s) {
        ui->enablePriceStreamServer->setChecked(s->enablePriceStreamServer());
        ui->priceStreamServerPort->setValue(s->priceStreamServerPort());
        m_dataRange->readSettings(
            [s](int unit) { return s->quotesCount(hvdata::marketdata::DataIntervalType(unit)); });
    }
    showIdentityPlate(QFile::exists(identityPlatePath()) ? identityPlatePath() : QStringLiteral(":/icons/vantorel.png"));
    if (s && s->fontSize() > 0) {
        ui->fontSizeSpinBox->setValue(int(s->fontSize()));
        ui->useFontSize->setChecked(true);
    } else {
        ui->fontSizeSpinBox->setValue(QFont().pointSize());
        ui->useFontSize->setChecked(false);
    }
    m_locale->readSettings(s ? s->locale() : QString());
}

void OptionDialog::writeSettings()
{
    VantorelSettings *s = settings();
    if (s) {
        s->setStayInDrawingMode(ui->stayInDrawingMode->isChecked());
        s->setMagnetEnabled(ui->magnetEnabled->isChecked());
        s->setAutosave(ui->autosave->isChecked());
        s->setSaveInterval(ui->saveInterval->value());
    }
    VantorelApplication::setSoundEnabled(ui->notificationsEnabled->isChecked());
    {
        QSettings config(configFile(), QSettings::IniFormat);
        if (!m_proxy->writeSettings(config))
            qWarning("OptionDialog: the proxy password could not be encrypted; the proxy settings were not saved");
        config.sync();
    }
    if (s) {
        s->setEnablePriceStreamServer(ui->enablePriceStreamServer->isChecked());
        s->setPriceStreamServerPort(ushort(ui->priceStreamServerPort->value()));
        m_dataRange->writeSettings(
            [s](int unit, int count) { s->setQuotesCount(hvdata::marketdata::DataIntervalType(unit), count); });
    }
    // Only an image that loads becomes the identity plate.
    if (!m_pendingIdentityPlate.isEmpty() && QFile::exists(m_pendingIdentityPlate)
        && isUsableImage(m_pendingIdentityPlate)) {
        QFile::remove(identityPlatePath());
        QFile::copy(m_pendingIdentityPlate, identityPlatePath());
    }
    if (s) {
        s->setFontSize(ui->useFontSize->isChecked() ? ui->fontSizeSpinBox->value() : 0);
        s->setLocale(m_locale->writeSettings());
    }
}

void OptionDialog::slotClicked(QAbstractButton *button)
{
    if (ui->buttonBox->buttonRole(button) == QDialogButtonBox::ApplyRole)
        writeSettings();
}

void OptionDialog::restoreDefaultIdentityPlate()
{
    QFile::remove(identityPlatePath());
    m_pendingIdentityPlate.clear();
    showIdentityPlate(QStringLiteral(":/icons/vantorel.png"));
}

void OptionDialog::on_identityPlatePreview_clicked()
{
    const QString path = QFileDialog::getOpenFileName(
        this, tr("Open Image"), QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
    if (!path.isEmpty())
        setPendingIdentityPlate(path);
}

void OptionDialog::showIdentityPlate(const QString &path)
{
    QToolButton *button = ui->identityPlatePreview;
    QString reason;
    QImage image;
    if (isUsableImage(path, &reason))
        image.load(path);
    if (image.isNull()) {
        button->setIcon(QIcon());
        button->setText(tr("Could not load image '%1'").arg(QFileInfo(path).fileName()));
        return;
    }
    const qreal ratio = devicePixelRatioF();
    const QSize target(int(std::lround(128 * ratio)), int(std::lround(64 * ratio)));
    if (image.width() > target.width() || image.height() > target.height())
        image = image.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(ratio);
    button->setIconSize(QSize(128, 64));
    button->setText(QString());
    button->setIcon(QIcon(pixmap));
}

/*
 * Shows the program's options and writes them back. readSettings fills the widgets from the global
 * settings and config.ini; OK and Apply run writeSettings, and Cancel runs readSettings again,
 * which drops the edits. The identity plate takes two steps: a chosen picture or a wish for the
 * default is held in m_pendingIdentityPlate or m_restoreDefaultPending and previewed, and the file
 * changes when the settings are written. Setting one of the two clears the other. Failures while
 * writing are gathered and shown in one message.
 */
#include "app/OptionDialog.h"

#include "app/VantorelApplication.h"
#include "app/VantorelSettings.h"
#include "shell/ContainedFileRemoval.h"
#include "shell/Folders.h"
#include "shell/IniEdit.h"
#include "shell/PlainMessageBox.h"
#include "shell/RemovalNotice.h"
#include "shell/SettingsFileCheck.h"
#include "workspace/ConfigLocaleWidget.h"
#include "workspace/ConfigProxyWidget.h"
#include "workspace/DataRangeSettingsPage.h"
#include "workspace/IdentityPlate.h"

#include "ui_OptionDialog.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QSettings>
#include <QStandardPaths>

namespace {

// Null when there is no application object; readSettings and writeSettings then skip the values
// kept there and go on with the rest.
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

    // Comes after the three pages are made, as readSettings uses them untested.
    readSettings();
    connect(this, &QDialog::accepted, this, &OptionDialog::writeSettings);
    // The dialog object can be shown again after Cancel, so its widgets return to the stored
    // values.
    connect(this, &QDialog::rejected, this, &OptionDialog::readSettings);
    connect(ui->buttonBox, &QDialogButtonBox::clicked, this, &OptionDialog::slotClicked);
    auto *menu = new QMenu(ui->identityPlatePreview);
    menu->addAction(tr("Restore Default"), this, &OptionDialog::restoreDefaultIdentityPlate);
    ui->identityPlatePreview->setMenu(menu);
    // With MenuButtonPopup the arrow opens the menu, while a click on the picture itself still
    // opens the file choice.
    ui->identityPlatePreview->setPopupMode(QToolButton::MenuButtonPopup);
}

OptionDialog::~OptionDialog()
{
    delete ui;
}

void OptionDialog::setPendingIdentityPlate(const QString &path)
{
    m_restoreDefaultPending = false;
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
    const IniEdit file(configFile());
    m_proxy->readSettings(*file.settings());
    if (s) {
        ui->enablePriceStreamServer->setChecked(s->enablePriceStreamServer());
        ui->priceStreamServerPort->setValue(s->priceStreamServerPort());
        // The port config.ini named was none: the one shown is the one used, and why.
        const VantorelApplication *app = VantorelApplication::instance();
        const QString portNotice = app ? app->priceStreamServerPortNotice() : QString();
        ui->portNotice->setText(portNotice);
        ui->portNotice->setVisible(!portNotice.isEmpty());
        m_dataRange->readSettings(
            [s](int unit) { return s->quotesCount(hvdata::marketdata::DataIntervalType(unit)); });
    }
    // A plate chosen or Restore Default not applied is dropped with the other edits.
    m_pendingIdentityPlate.clear();
    m_restoreDefaultPending = false;
    const QString plate = IdentityPlate::filePath();
    showIdentityPlate(QFile::exists(plate) ? plate : IdentityPlate::defaultImagePath());
    // A size of 0 means that the user set none: the spin box then shows the default font's size
    // and the check box is off. writeSettings stores 0 when the check box is off, so the two
    // agree.
    if (s && s->fontSize() > 0) {
        ui->fontSizeSpinBox->setValue(int(s->fontSize()));
        ui->useFontSize->setChecked(true);
    } else {
        ui->fontSizeSpinBox->setValue(QFont().pointSize());
        ui->useFontSize->setChecked(false);
    }
    m_locale->readSettings(s ? s->locale() : QString());
}

// A step that fails adds its reason to the list and the rest still run, so a proxy that cannot be
// saved does not keep the font size or the locale from being stored.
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
    QStringList failures;
    if (SettingsFileCheck::mayRewrite(configFile())) {
        IniEdit file(configFile());
        if (!m_proxy->writeSettings(*file.settings())) {
            qWarning("OptionDialog: the proxy password could not be encrypted; the proxy settings were not saved");
            failures.append(tr("The proxy settings were not saved: the password could not be encrypted."));
        }
        const FileWriteResult written = file.commit();
        if (!written.ok) {
            qWarning("OptionDialog: the proxy settings were not saved: %s", qPrintable(written.reason));
            failures.append(tr("The proxy settings were not saved: %1.").arg(written.reason));
        }
    }
    if (s) {
        s->setEnablePriceStreamServer(ui->enablePriceStreamServer->isChecked());
        s->setPriceStreamServerPort(ushort(ui->priceStreamServerPort->value()));
        m_dataRange->writeSettings(
            [s](int unit, int count) { s->setQuotesCount(hvdata::marketdata::DataIntervalType(unit), count); });
    }
    if (m_restoreDefaultPending) {
        // Cleared before the removal, so a failed one is not tried again at the next Apply unless
        // the user asks anew.
        m_restoreDefaultPending = false;
        const QString notRemoved = removeIdentityPlate();
        if (!notRemoved.isEmpty()) {
            failures.append(tr("The identity plate was not removed: %1").arg(notRemoved));
            // The preview showed the default already, so it goes back to the plate that is still
            // on disk.
            const QString plate = IdentityPlate::filePath();
            showIdentityPlate(QFile::exists(plate) ? plate : IdentityPlate::defaultImagePath());
        }
    }
    // Only an image that loads becomes the identity plate.
    if (!m_pendingIdentityPlate.isEmpty() && QFile::exists(m_pendingIdentityPlate)
        && !IdentityPlate::load(m_pendingIdentityPlate).isNull()) {
        QString error;
        if (!IdentityPlate::replace(m_pendingIdentityPlate, &error)) {
            qWarning("OptionDialog: the identity plate was not replaced: %s", qPrintable(error));
            failures.append(tr("The identity plate was not replaced: %1").arg(error));
        }
    }
    if (s) {
        s->setFontSize(ui->useFontSize->isChecked() ? ui->fontSizeSpinBox->value() : 0);
        s->setLocale(m_locale->writeSettings());
    }
    if (!failures.isEmpty())
        showWriteFailures(failures);
}

void OptionDialog::showWriteFailures(const QStringList &failures)
{
    // Over the window that opened the options, which stays once OK has closed them; not modal,
    // as OK and Apply go on.
    QWidget *over = parentWidget() ? parentWidget() : this;
    auto *box = new QMessageBox(QMessageBox::Warning, tr("Options"), failures.join(QStringLiteral("\n\n")),
                                QMessageBox::Ok, over);
    box->setObjectName(QStringLiteral("optionsNotSaved"));
    // The box outlives this call and no pointer to it is kept, so it deletes itself when closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    PlainMessageBox::keepPlain(box);
    box->show();
}

void OptionDialog::slotClicked(QAbstractButton *button)
{
    // OK and Cancel also arrive here, but accepted and rejected handle them; acting on OK as well
    // would write twice.
    if (ui->buttonBox->buttonRole(button) == QDialogButtonBox::ApplyRole)
        writeSettings();
}

void OptionDialog::restoreDefaultIdentityPlate()
{
    // Like a picture chosen, it takes effect on OK or Apply; until then only the preview shows it.
    m_pendingIdentityPlate.clear();
    m_restoreDefaultPending = true;
    showIdentityPlate(IdentityPlate::defaultImagePath());
}

// Returns an empty string when the plate was removed or there was none, else the reason why it
// stayed.
QString OptionDialog::removeIdentityPlate()
{
    const QString plate = IdentityPlate::filePath();
    // exists() follows links and is false for a link whose target is gone; the second test lets
    // such a link be removed too.
    if (!QFileInfo::exists(plate) && !QFileInfo(plate).isSymLink())
        return QString();
    // The user's picture goes to the trash, with Undo: at the foot of the dialog while it is
    // open (Apply), else on the window that opened it, as OK closes the dialog.
    QString error;
    const RecoverableRemoval::Removed removed = RecoverableRemoval::remove(plate, QFileInfo(plate).absolutePath(), &error);
    if (!removed.isValid())
        return error;
    QWidget *teller = isVisible() || !parentWidget() ? this : parentWidget();
    RemovalNotice *notice = RemovalNotice::report(teller, removed);
    // Undo can bring the file back while the dialog is open, and the preview must follow. The
    // connection is unique so that a notice returned for a second removal does not call the slot
    // twice.
    if (notice && teller == this)
        connect(notice, &RemovalNotice::restored, this, &OptionDialog::identityPlateRestored, Qt::UniqueConnection);
    return QString();
}

// The preview changes when the restored file is the plate itself and no chosen picture is waiting;
// a waiting one keeps its preview.
void OptionDialog::identityPlateRestored(const QString &path)
{
    if (path == IdentityPlate::filePath() && m_pendingIdentityPlate.isEmpty())
        showIdentityPlate(path);
}

// setupUi connects this slot by its name, so it must stay in step with the button's object name.
// Cancelling the file choice gives an empty path and changes nothing.
void OptionDialog::on_identityPlatePreview_clicked()
{
    const QString path = QFileDialog::getOpenFileName(
        this, tr("Open Image"), QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
    if (!path.isEmpty())
        setPendingIdentityPlate(path);
}

// Changes the preview alone and leaves the plate file untouched. For an image that does not load,
// the button shows a message with the file's name instead of a picture.
void OptionDialog::showIdentityPlate(const QString &path)
{
    QToolButton *button = ui->identityPlatePreview;
    const QImage image = IdentityPlate::load(path);
    if (image.isNull()) {
        button->setIcon(QIcon());
        button->setText(tr("Could not load image '%1'").arg(QFileInfo(path).fileName()));
        return;
    }
    button->setIconSize(IdentityPlate::buttonIconSize);
    // Clears the message that an earlier failed load may have left.
    button->setText(QString());
    button->setIcon(QIcon(IdentityPlate::fittedPixmap(image, IdentityPlate::buttonIconSize, devicePixelRatioF())));
}

/*
 * Embeds a colour dialog in the drop-down menu of a tool button and keeps the two on the same
 * colour. A choice in the dialog updates the button and goes through announce(), which emits
 * colorSelected only for a colour other than the last one announced. A colour set from outside
 * goes into the dialog first and is announced from there. The remaining methods serve the dialog's
 * extra buttons: copying the colour, and resetting, loading and saving swatches.
 */
#include "studies/ColorDialogWidgetAction.h"

#include "shell/AutoAltKeyAccelerator.h"
#include "shell/Folders.h"
#include "shell/PlainMessageBox.h"
#include "shell/SaveFileName.h"
#include "studies/ColorToolButton.h"
#include "studies/Swatches.h"

#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLayout>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

ColorDialogWidgetAction::ColorDialogWidgetAction(QWidget *parent) : QWidgetAction(parent)
{
    // Button and menu must both exist before the action is added to the menu, because
    // createWidget() runs then and uses them.
    m_toolButton = new ColorToolButton(parent);
    m_toolButton->setPopupMode(QToolButton::MenuButtonPopup);
    new QHBoxLayout(m_toolButton);
    // These two connections form a circle; it ends in setColor(), which returns when the dialog
    // already has the colour.
    connect(m_toolButton, &ColorToolButton::colorChanged, this, &ColorDialogWidgetAction::setColor);
    connect(this, &ColorDialogWidgetAction::colorSelected, m_toolButton, &ColorToolButton::setColor);
    m_menu = new QMenu(m_toolButton);
    // Adding the action builds the embedded dialog at once.
    m_menu->addAction(this);
    m_toolButton->setMenu(m_menu);
}

QColor ColorDialogWidgetAction::color() const
{
    // Invalid until the dialog has been built.
    return m_colorDialog ? m_colorDialog->currentColor() : QColor();
}

void ColorDialogWidgetAction::setColor(QColor color)
{
    if (!m_colorDialog || color == m_colorDialog->currentColor())
        return;
    // The dialog reports a set colour in steps (colour, then alpha): announce only the result.
    m_settingColor = true;
    m_colorDialog->setCurrentColor(color);
    m_settingColor = false;
    // Announces what the dialog holds now, which need not be exactly the argument.
    announce(m_colorDialog->currentColor());
}

QWidget *ColorDialogWidgetAction::createWidget(QWidget *parent)
{
    auto *dialog = new QColorDialog(parent);
    // A QDialog is a window of its own by default; as a sub-window it stays inside the menu.
    dialog->setWindowFlags(Qt::SubWindow);
    // A native dialog could not be embedded as a widget, and the dialog's own buttons give way to
    // the box below.
    dialog->setOptions(QColorDialog::ShowAlphaChannel | QColorDialog::NoButtons | QColorDialog::DontUseNativeDialog);

    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Close, Qt::Horizontal, dialog);
    connect(m_buttonBox, &QDialogButtonBox::accepted, m_menu, &QMenu::close);
    // Close has the reject role, so this is the connection it uses.
    connect(m_buttonBox, &QDialogButtonBox::rejected, m_menu, &QMenu::close);
    auto *copy = new QPushButton(tr("Copy to Clip&board"), dialog);
    copy->setShortcut(QKeySequence::Copy);
    connect(copy, &QPushButton::clicked, this, &ColorDialogWidgetAction::copyToClipboard);
    // Buttons with the apply or reset role emit neither accepted nor rejected, so copying leaves
    // the menu open.
    m_buttonBox->addButton(copy, QDialogButtonBox::ApplyRole);

    auto *reset = new QAction(tr("Reset Swatches"), parent);
    connect(reset, &QAction::triggered, this, &ColorDialogWidgetAction::resetCustomColors);
    auto *replace = new QAction(tr("Replace Swatches..."), parent);
    connect(replace, &QAction::triggered, this, &ColorDialogWidgetAction::replaceSwatches);
    auto *save = new QAction(tr("Save Swatches..."), parent);
    connect(save, &QAction::triggered, this, &ColorDialogWidgetAction::saveSwatches);
    auto *swatches = new QPushButton(tr("Swatches"), dialog);
    auto *swatchMenu = new QMenu(swatches);
    swatchMenu->addAction(reset);
    swatchMenu->addAction(save);
    swatchMenu->addAction(replace);
    AutoAltKeyAccelerator::assignAccelerators(swatchMenu);
    swatches->setMenu(swatchMenu);
    m_buttonBox->addButton(swatches, QDialogButtonBox::ResetRole);
    if (dialog->layout())
        dialog->layout()->addWidget(m_buttonBox);

    connect(dialog, &QColorDialog::colorSelected, this, &ColorDialogWidgetAction::updateThumbColor);
    // Connected before the announcement below, so the button already shows the new colour when
    // listeners of colorSelected run.
    connect(dialog, &QColorDialog::currentColorChanged, this, &ColorDialogWidgetAction::updateThumbColor);
    connect(dialog, &QColorDialog::currentColorChanged, this, [this](const QColor &color) {
        if (!m_settingColor)
            announce(color);
    });
    connect(dialog, &QDialog::accepted, m_menu, &QMenu::hide);
    connect(dialog, &QDialog::rejected, m_menu, &QMenu::hide);
    // Set only now: until here setColor() returns at once, so nothing done while building is
    // announced.
    m_colorDialog = dialog;
    // The starting colour counts as announced, so only a change from it is emitted.
    m_announced = dialog->currentColor();
    m_toolButton->setColor(dialog->currentColor());
    return dialog;
}

void ColorDialogWidgetAction::announce(const QColor &color)
{
    // The same colour can arrive from setColor() and from the dialog's signal; listeners hear of
    // it once.
    if (color == m_announced)
        return;
    m_announced = color;
    emit colorSelected(color);
}

void ColorDialogWidgetAction::updateThumbColor(QColor color)
{
    m_toolButton->setColor(color);
}

void ColorDialogWidgetAction::copyToClipboard()
{
    // name() gives #rrggbb without alpha: a half-transparent red is copied as #ff0000.
    QApplication::clipboard()->setText(color().name());
}

void ColorDialogWidgetAction::resetCustomColors()
{
    m_menu->close();
    applySwatches();
}

void ColorDialogWidgetAction::replaceSwatches()
{
    // The menu is a popup that holds the mouse and keyboard, so it is closed before the file
    // dialog opens.
    m_menu->close();
    const QString folder = dataDir(QStringLiteral("swatches"));
    // Creates missing parent folders too and does nothing when the folder exists, so the dialog
    // can start there.
    QDir().mkpath(folder);
    const QString path = QFileDialog::getOpenFileName(parentWidget(), tr("Open Swatches"), folder,
                                                      tr("Swatches (*.ini)"));
    // Empty when the user cancelled, which calls for no message.
    if (path.isEmpty())
        return;
    const QString problem = loadSwatches(path);
    if (!problem.isEmpty())
        PlainMessageBox::warning(parentWidget(), tr("Open Swatches"),
                                 tr("The swatches of %1 cannot be read: %2.").arg(QDir::toNativeSeparators(path), problem));
}

void ColorDialogWidgetAction::saveSwatches()
{
    m_menu->close();
    const QString folder = dataDir(QStringLiteral("swatches"));
    QDir().mkpath(folder);
    // The ".ini" a typed name gets is added before the question whether to replace the file,
    // so that the question is about the file written.
    const QString path = SaveFileName::ask(parentWidget(), tr("Save Swatches"), folder, {tr("Swatches (*.ini)")});
    if (path.isEmpty())
        return;
    // The leading :: picks the free function; the method of the same name would hide it here.
    const FileWriteResult written = ::saveSwatches(path);
    // Only a failure is reported; a successful save closes without a message.
    if (!written.ok)
        PlainMessageBox::warning(parentWidget(), tr("Save Swatches"),
                                 tr("The swatches were not saved to %1: %2.")
                                     .arg(QDir::toNativeSeparators(path), written.reason));
}

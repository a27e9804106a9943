/*
 * Joins the level rows, a check box for the common stroke and preset files in one dialog. The
 * levels and the stroke choice live in the child widgets, so the getters and setters pass straight
 * through, and a loaded preset goes in by the same setters. The preset menu is rebuilt from the
 * folder whenever it is about to open. The private slots deal with the user, while the public load
 * and save functions do the file work and report back by return value and error text.
 */
#include "studies/StyledLevelListEditDialog.h"

#include "shell/PlainMessageBox.h"
#include "shell/SaveFileName.h"

#include "studies/LevelPreset.h"
#include "studies/SavePresetDialog.h"
#include "studies/StyledLevelListEditWidget.h"

#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

StyledLevelListEditDialog::StyledLevelListEditDialog(QWidget *parent)
    : QDialog(parent),
      m_list(new StyledLevelListEditWidget),
      m_useStroke(new QCheckBox(tr("Use the Stroke color, style and weight for all lines"), this)),
      m_presetsButton(new QPushButton(tr("&Presets"), this)),
      m_presetsMenu(new QMenu(m_presetsButton))
{
    setWindowTitle(tr("Levels"));
    resize(440, 450);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    // The scroll area takes ownership of m_list, which was created without a parent.
    scroll->setWidget(m_list);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->addButton(m_presetsButton, QDialogButtonBox::ActionRole);
    m_presetsButton->setMenu(m_presetsMenu);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The box starts unchecked and the list starts with its stroke editors enabled, so the two
    // agree before the first toggle.
    connect(m_useStroke, &QCheckBox::toggled, this, &StyledLevelListEditDialog::onUseStrokeColorToggled);
    connect(m_presetsMenu, &QMenu::aboutToShow, this, &StyledLevelListEditDialog::slotAboutToShowPresetMenu);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(scroll);
    layout->addWidget(m_useStroke);
    layout->addWidget(buttons);
}

QVector<StyledLevel> StyledLevelListEditDialog::levels() const
{
    return m_list->levels();
}

void StyledLevelListEditDialog::setLevels(const QVector<StyledLevel> &levels)
{
    m_list->setLevels(levels);
}

bool StyledLevelListEditDialog::useStrokeColor() const
{
    return m_useStroke->isChecked();
}

void StyledLevelListEditDialog::setUseStrokeColor(bool use)
{
    m_useStroke->setChecked(use);
}

void StyledLevelListEditDialog::onUseStrokeColorToggled(bool enable)
{
    // Inverted, because a common stroke makes the rows' own strokes irrelevant. Disabled editors
    // keep their values, and levels() still returns them.
    m_list->enableStrokeStyleEditWidget(!enable);
}

void StyledLevelListEditDialog::slotAboutToShowPresetMenu()
{
    // clear() also deletes the actions the menu owns, so entries from the last opening do not pile
    // up.
    m_presetsMenu->clear();
    const QFileInfoList files =
        QDir(LevelPreset::folder()).entryInfoList({QStringLiteral("*.json")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &file : files) {
        QAction *entry = m_presetsMenu->addAction(file.baseName());
        // The full path travels with the action, so loading does not depend on the shown name.
        entry->setData(file.absoluteFilePath());
        connect(entry, &QAction::triggered, this, &StyledLevelListEditDialog::slotLoadLevelsPreset);
    }
    m_presetsMenu->addSeparator();
    // qOverload<> picks the slot without arguments, which asks for a name first.
    m_presetsMenu->addAction(tr("&Save Preset..."), this, qOverload<>(&StyledLevelListEditDialog::saveLevelsPreset));
}

void StyledLevelListEditDialog::slotLoadLevelsPreset()
{
    // All entries share this slot, and sender() tells which was chosen. Called directly, there is
    // no sender and nothing happens.
    auto *action = qobject_cast<QAction *>(sender());
    const QString path = action ? action->data().toString() : QString();
    if (path.isEmpty())
        return;
    QString error;
    if (!loadLevelsPreset(path, &error))
        PlainMessageBox::warning(this, tr("Load Preset"), error);
}

bool StyledLevelListEditDialog::loadLevelsPreset(const QString &path, QString *error)
{
    if (path.isEmpty())
        return false;
    const std::optional<LevelPreset> preset = LevelPreset::readFile(path, error);
    if (!preset)
        return false;
    // Remembered only after a successful read; the save dialog starts with this name.
    m_presetName = QFileInfo(path).baseName();
    setUseStrokeColor(!preset->perLineColors);
    // A preset without levels sets the check box but leaves the rows alone.
    if (preset->hasLevels)
        setLevels(preset->levels);
    return true;
}

void StyledLevelListEditDialog::saveLevelsPreset()
{
    SavePresetDialog dialog(this);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setNameDialogText(m_presetName);
    if (dialog.exec() != QDialog::Accepted || dialog.nameDialogText().isEmpty())
        return;
    // A refusal here ends the save before anything is written.
    if (!SaveFileName::mayReplace(this, tr("Save Preset"), LevelPreset::filePath(dialog.nameDialogText())))
        return;
    QString error;
    if (!saveLevelsPreset(dialog.nameDialogText(), &error))
        PlainMessageBox::warning(this, tr("Save Preset"), error);
}

bool StyledLevelListEditDialog::saveLevelsPreset(const QString &name, QString *error)
{
    if (name.isEmpty())
        return false;
    LevelPreset preset;
    // The preset stores the opposite of the check box: checked is saved as false, and loading
    // turns false back into checked.
    preset.perLineColors = !useStrokeColor();
    preset.levels = levels();
    return preset.writeFile(LevelPreset::filePath(name), error);
}

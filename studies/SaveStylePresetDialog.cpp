/*
 * Connects the style preset form to NameDialog and exposes its check boxes, so the caller can
 * offer only the extend options that apply and then read which parts to save.
 */
#include "studies/SaveStylePresetDialog.h"

#include "ui_SaveStylePresetDialog.h"

SaveStylePresetDialog::SaveStylePresetDialog(QWidget *parent)
    : NameDialog(parent), ui(std::make_unique<Ui::SaveStylePresetDialog>())
{
    ui->setupUi(this);
    setNameEdit(ui->saveAsName);
}

SaveStylePresetDialog::~SaveStylePresetDialog() = default;

bool SaveStylePresetDialog::includeStroke() const { return ui->includeStroke->isChecked(); }
bool SaveStylePresetDialog::includeFill() const { return ui->includeFill->isChecked(); }
bool SaveStylePresetDialog::includeExtendLeft() const { return ui->includeExtendLeft->isChecked(); }
bool SaveStylePresetDialog::includeExtendRight() const { return ui->includeExtendRight->isChecked(); }
// Enabling and checking are separate states: disabling a box leaves its check mark, so
// includeExtendLeft can still return true for a disabled box.
void SaveStylePresetDialog::setExtendLeftEnabled(bool on) { ui->includeExtendLeft->setEnabled(on); }
void SaveStylePresetDialog::setExtendRightEnabled(bool on) { ui->includeExtendRight->setEnabled(on); }
bool SaveStylePresetDialog::isExtendLeftEnabled() const { return ui->includeExtendLeft->isEnabled(); }
bool SaveStylePresetDialog::isExtendRightEnabled() const { return ui->includeExtendRight->isEnabled(); }

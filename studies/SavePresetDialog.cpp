/*
 * Connects the preset form to NameDialog; setupUi runs first because it creates the name field.
 */
#include "studies/SavePresetDialog.h"

#include "ui_SavePresetDialog.h"

SavePresetDialog::SavePresetDialog(QWidget *parent)
    : NameDialog(parent), ui(std::make_unique<Ui::SavePresetDialog>())
{
    ui->setupUi(this);
    setNameEdit(ui->saveAsName);
}

SavePresetDialog::~SavePresetDialog() = default;

#pragma once

#include "studies/NameDialog.h"

#include <memory>

namespace Ui {
class SavePresetDialog;
}

// Asks the name of a level preset.
class SavePresetDialog : public NameDialog
{
    Q_OBJECT

public:
    explicit SavePresetDialog(QWidget *parent = nullptr);
    ~SavePresetDialog() override;

private:
    std::unique_ptr<Ui::SavePresetDialog> ui;
};

#pragma once

#include "studies/NameDialog.h"

#include <memory>

namespace Ui {
class SaveStylePresetDialog;
}

// Asks the name of a style preset and which parts of the style go into it.
class SaveStylePresetDialog : public NameDialog
{
    Q_OBJECT

public:
    explicit SaveStylePresetDialog(QWidget *parent = nullptr);
    ~SaveStylePresetDialog() override;

    bool includeStroke() const;
    bool includeFill() const;
    bool includeExtendLeft() const;
    bool includeExtendRight() const;
    void setExtendLeftEnabled(bool on);
    void setExtendRightEnabled(bool on);
    bool isExtendLeftEnabled() const;
    bool isExtendRightEnabled() const;

private:
    std::unique_ptr<Ui::SaveStylePresetDialog> ui;
};

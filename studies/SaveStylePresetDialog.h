#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class SaveStylePresetDialog;
}

// Asks the name of a style preset and which parts of the style go into it.
class SaveStylePresetDialog : public QDialog
{
    Q_OBJECT

public:
    explicit SaveStylePresetDialog(QWidget *parent = nullptr);
    ~SaveStylePresetDialog() override;

    // The characters a file name may not hold are refused as they are typed.
    static QString forbiddenNameCharacters() { return QStringLiteral("\\./:*?\"<>|[]"); }

    QString nameDialogText() const;
    void setNameDialogText(const QString &text);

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

#pragma once

#include <QDialog>

class QLineEdit;

// A small modal dialog that asks the name under which something is saved as a file. The caller
// builds the file name and decides what an empty name means.
class NameDialog : public QDialog
{
    Q_OBJECT

public:
    explicit NameDialog(QWidget *parent = nullptr);

    QString nameDialogText() const;
    // Fills the name field selected, so typing replaces it.
    void setNameDialogText(const QString &text);

protected:
    // The form's name field: it takes the file-name validator.
    void setNameEdit(QLineEdit *edit);

private:
    QLineEdit *m_nameEdit = nullptr;
};

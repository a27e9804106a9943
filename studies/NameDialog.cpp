/*
 * Wraps a dialog around one name field that a subclass hands over through setNameEdit; until then
 * reading gives an empty string and writing does nothing.
 */
#include "studies/NameDialog.h"

#include "shell/FileNameValidator.h"

#include <QLineEdit>

NameDialog::NameDialog(QWidget *parent) : QDialog(parent) {}

QString NameDialog::nameDialogText() const
{
    return m_nameEdit ? m_nameEdit->text() : QString();
}

void NameDialog::setNameDialogText(const QString &text)
{
    if (!m_nameEdit)
        return;
    m_nameEdit->setText(text);
    m_nameEdit->selectAll();
}

void NameDialog::setNameEdit(QLineEdit *edit)
{
    m_nameEdit = edit;
    // The dialog is the validator's parent and so deletes it.
    edit->setValidator(new FileNameValidator(this));
}

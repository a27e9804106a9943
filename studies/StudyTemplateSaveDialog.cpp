/*
 * Connects the template form to NameDialog and, on acceptance, announces the name before the
 * dialog finishes, so directly connected receivers run first.
 */
#include "studies/StudyTemplateSaveDialog.h"

#include "ui_StudyTemplateSaveDialog.h"

StudyTemplateSaveDialog::StudyTemplateSaveDialog(QWidget *parent)
    : NameDialog(parent), ui(std::make_unique<Ui::StudyTemplateSaveDialog>())
{
    ui->setupUi(this);
    setNameEdit(ui->lineEdit);
}

StudyTemplateSaveDialog::~StudyTemplateSaveDialog() = default;

void StudyTemplateSaveDialog::accept()
{
    const QString name = nameDialogText();
    if (!name.isEmpty())
        emit saveAs(name);
    QDialog::accept();
}

/*
 * Collects a name in a line edit and hands it out through saveAs(); it writes nothing to disk
 * itself. setWorkspaceModel() replaces the text, so a setName() meant to last comes after it.
 */
#include "workspace/WorkspaceSaveDialog.h"

#include "shell/FileNameValidator.h"
#include "workspace/WorkspaceModel.h"
#include "ui_WorkspaceSaveDialog.h"

#include <QCompleter>
#include <QStringListModel>

WorkspaceSaveDialog::WorkspaceSaveDialog(QWidget *parent)
    : QDialog(parent), ui(new Ui::WorkspaceSaveDialog), m_completer(new QCompleter(this))
{
    ui->setupUi(this);
    // Closing deletes the dialog, so it must be created with new and not used afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    ui->lineEdit->setValidator(new FileNameValidator(this));
    m_completer->setCaseSensitivity(Qt::CaseInsensitive);
    // setWorkspaceModel() casts the completer's model to this type unchecked; change both
    // together.
    m_completer->setModel(new QStringListModel(m_completer));
    ui->lineEdit->setCompleter(m_completer);
}

WorkspaceSaveDialog::~WorkspaceSaveDialog()
{
    delete ui;
}

void WorkspaceSaveDialog::setWorkspaceModel(WorkspaceModel *model)
{
    m_model = model;
    // A copy: folders made later are not offered until this is called again.
    static_cast<QStringListModel *>(m_completer->model())->setStringList(model ? model->workspaceNames() : QStringList());
    ui->lineEdit->setText(model ? model->activeWorkspaceName() : QString());
}

void WorkspaceSaveDialog::setName(const QString &name)
{
    ui->lineEdit->setText(name);
}

QString WorkspaceSaveDialog::name() const
{
    return ui->lineEdit->text();
}

void WorkspaceSaveDialog::accept()
{
    const QString text = ui->lineEdit->text();
    if (!text.isEmpty() && WorkspaceModel::isValidName(text))
        emit saveAs(text);
    // Comes last, so directly connected saveAs() slots run before the dialog closes.
    QDialog::accept();
}

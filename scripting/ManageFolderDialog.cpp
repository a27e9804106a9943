#include "scripting/ManageFolderDialog.h"

#include "scripting/LibraryFiles.h"
#include "shell/FolderCopy.h"
#include "ui_ManageFolderDialog.h"

#include <QFile>
#include <QFileSystemModel>

ManageFolderDialog::ManageFolderDialog(QWidget *parent)
    : QDialog(parent), m_ui(new Ui::ManageFolderDialog), m_model(new QFileSystemModel(this))
{
    m_ui->setupUi(this);
    m_ui->listView->setModel(m_model);
    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_ui->installBtn, &QPushButton::clicked, this, &ManageFolderDialog::install);
}

ManageFolderDialog::~ManageFolderDialog()
{
    delete m_ui;
}

void ManageFolderDialog::setButtonBoxHidden(bool hidden)
{
    m_ui->buttonBox->setHidden(hidden);
}

void ManageFolderDialog::setInstallButtonVisible(bool visible)
{
    m_ui->installBtn->setVisible(visible);
}

void ManageFolderDialog::copyPath(const QString &source, const QString &target)
{
    copyFolderContents(source, target);
}

QString ManageFolderDialog::folder() const
{
    return m_folder.isValid() ? m_model->filePath(m_folder) : QString();
}

void ManageFolderDialog::setFolder(QString filePath)
{
    m_model->setRootPath(filePath);
    m_model->setReadOnly(false);
    m_folder = QPersistentModelIndex(m_model->index(filePath, 0));
    m_ui->listView->setRootIndex(m_folder);
}

void ManageFolderDialog::on_renameBtn_clicked()
{
    const QModelIndex current = m_ui->listView->currentIndex();
    if (!current.isValid())
        return;
    m_ui->listView->setCurrentIndex(current);
    m_ui->listView->edit(current);
}

void ManageFolderDialog::on_cloneBtn_clicked()
{
    const QModelIndex current = m_ui->listView->currentIndex();
    if (!m_folder.isValid() || !current.isValid())
        return;
    const QString folder = m_model->filePath(m_folder);
    const QString name = m_model->fileName(current);
    if (m_model->isDir(current)) {
        const QString target = LibraryFiles::cloneTarget(folder, name, true);
        const QModelIndex created = m_model->mkdir(m_folder, target.mid(folder.size() + 1));
        if (created.isValid())
            copyFolderContents(QStringLiteral("%1/%2").arg(folder, name), target);
    } else {
        QFile::copy(QStringLiteral("%1/%2").arg(folder, name), LibraryFiles::cloneTarget(folder, name, false));
    }
}

void ManageFolderDialog::on_deleteBtn_clicked()
{
    const QModelIndex current = m_ui->listView->currentIndex();
    if (current.isValid())
        m_model->remove(current);
}

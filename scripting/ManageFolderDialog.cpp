/*
 * Shows one folder through a QFileSystemModel and acts on the entry selected in its list.
 * setFolder must accept a path before clone and delete do anything; it keeps the path as text and
 * as a persistent index, and the index going invalid is the sign that the folder has gone. Then
 * the view is detached from the model and a label explains why, until setFolder succeeds again.
 * Installing is left to whoever listens to the install signal.
 */
#include "scripting/ManageFolderDialog.h"

#include "scripting/LibraryFiles.h"
#include "shell/ContainedFileRemoval.h"
#include "shell/FileWriter.h"
#include "shell/FolderCopy.h"
#include "shell/RemovalNotice.h"
#include "ui_ManageFolderDialog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>

ManageFolderDialog::ManageFolderDialog(QWidget *parent)
    : QDialog(parent), m_ui(new Ui::ManageFolderDialog), m_model(new QFileSystemModel(this))
{
    m_ui->setupUi(this);
    m_ui->listView->setModel(m_model);
    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Signal to signal: the click is passed on and nothing is copied here.
    connect(m_ui->installBtn, &QPushButton::clicked, this, &ManageFolderDialog::install);
    // The folder removed while it is shown: its index goes, and the list would fall back to
    // the model's top.
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &ManageFolderDialog::checkFolderStillThere);
    connect(m_model, &QAbstractItemModel::modelReset, this, &ManageFolderDialog::checkFolderStillThere);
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

// Empty while no folder is shown, even though m_path still holds the path that was asked for.
QString ManageFolderDialog::folder() const
{
    return m_folder.isValid() ? m_model->filePath(m_folder) : QString();
}

// The old index is dropped first, so a refused path cannot leave the earlier folder as the target
// of clone or delete. Relative paths are refused, since they would depend on the process's working
// directory.
void ManageFolderDialog::setFolder(QString filePath)
{
    m_path = filePath.isEmpty() ? QString() : QDir::cleanPath(filePath);
    m_folder = QPersistentModelIndex();
    // The model is read-only by default, and renaming in the list needs it writable.
    m_model->setReadOnly(false);
    if (m_path.isEmpty() || !QDir::isAbsolutePath(m_path) || !QFileInfo(m_path).isDir()) {
        showFolderMissing();
        return;
    }
    m_model->setRootPath(m_path);
    // A persistent index follows its row as the model changes and turns invalid when the row is
    // removed, which is what checkFolderStillThere tests.
    m_folder = QPersistentModelIndex(m_model->index(m_path, 0));
    if (!m_folder.isValid()) {
        showFolderMissing();
        return;
    }
    // After showFolderMissing the view has no model; it must have this one back before it can take
    // one of its indexes as root.
    if (m_ui->listView->model() != m_model)
        m_ui->listView->setModel(m_model);
    m_ui->listView->setRootIndex(m_folder);
    m_ui->folderProblem->clear();
    m_ui->folderProblem->hide();
}

void ManageFolderDialog::showFolderMissing()
{
    m_folder = QPersistentModelIndex();
    // No model at all: an invalid root would list the file system's top, and the model's
    // edits and drops would reach it.
    m_ui->listView->setModel(nullptr);
    m_ui->folderProblem->setText(
        m_path.isEmpty() ? tr("This page has no folder; nothing is listed.")
                         : tr("The folder %1 is missing or is not a folder; nothing is listed.")
                               .arg(QDir::toNativeSeparators(m_path)));
    m_ui->folderProblem->show();
}

// Runs on removals anywhere in the model, so it acts just when the shown folder's own index is
// lost. The test of the view's model keeps it quiet once the problem is already on screen.
void ManageFolderDialog::checkFolderStillThere()
{
    if (m_ui->listView->model() == m_model && !m_folder.isValid())
        showFolderMissing();
}

void ManageFolderDialog::on_renameBtn_clicked()
{
    const QModelIndex current = m_ui->listView->currentIndex();
    if (!current.isValid())
        return;
    m_ui->listView->setCurrentIndex(current);
    m_ui->listView->edit(current);
}

// Clones beside the original. A folder is first created through the model and then filled; if
// mkdir gives no valid index, nothing is copied.
void ManageFolderDialog::on_cloneBtn_clicked()
{
    const QModelIndex current = m_ui->listView->currentIndex();
    if (!m_folder.isValid() || !current.isValid())
        return;
    const QString folder = m_model->filePath(m_folder);
    const QString name = m_model->fileName(current);
    if (m_model->isDir(current)) {
        const QString target = LibraryFiles::cloneTarget(folder, name, true);
        // mkdir wants a bare name, so the folder and its slash are cut off: for "/u/scripts", 10
        // characters long, the name starts at position 11. This relies on cloneTarget giving a
        // path directly inside the folder.
        const QModelIndex created = m_model->mkdir(m_folder, target.mid(folder.size() + 1));
        if (created.isValid())
            copyFolderContents(QStringLiteral("%1/%2").arg(folder, name), target);
    } else {
        FileWriter::copy(QStringLiteral("%1/%2").arg(folder, name), LibraryFiles::cloneTarget(folder, name, false));
    }
}

void ManageFolderDialog::on_deleteBtn_clicked()
{
    const QModelIndex current = m_ui->listView->currentIndex();
    // The parent test limits deletion to direct entries of the shown folder; an index deeper down
    // or from another model is ignored.
    if (!m_folder.isValid() || !current.isValid() || current.model() != m_model || current.parent() != m_folder)
        return;
    const QString name = m_model->fileName(current);
    // Delete does not ask, so what it removes goes where it can come back from, and the window
    // says where, with Undo.
    QString error;
    const RecoverableRemoval::Removed removed =
        RecoverableRemoval::remove(m_path + QLatin1Char('/') + name, m_path, &error);
    if (!removed.isValid()) {
        m_ui->folderProblem->setText(tr("%1 was not deleted: %2").arg(name, error));
        m_ui->folderProblem->show();
        return;
    }
    // The label may still show the failure of an earlier delete.
    m_ui->folderProblem->hide();
    RemovalNotice::report(this, removed);
}

#include "workspace/WorkspaceManagerDialog.h"

#include "workspace/IdentityPlate.h"

#include "shell/FolderCopy.h"
#include "shell/RemovalNotice.h"
#include "shell/Folders.h"
#include "shell/PlainMessageBox.h"
#include "workspace/WorkspaceArchive.h"
#include "workspace/WorkspaceImport.h"
#include "workspace/WorkspaceModel.h"
#include "workspace/WorkspaceSaveDialog.h"

#include "ui_WorkspaceManagerDialog.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QPointer>
#include <QProgressDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QRandomGenerator>
#include <QStandardPaths>

const QStringList &WorkspaceManagerDialog::suggestedNames()
{
    static const QStringList names = {
        QStringLiteral("Wombat"), QStringLiteral("Bilby"),    QStringLiteral("Dingo"),    QStringLiteral("Galah"),
        QStringLiteral("Kowari"), QStringLiteral("Platypus"), QStringLiteral("Quokka"),   QStringLiteral("Echidna"),
        QStringLiteral("Yabbie"), QStringLiteral("Wallaroo"), QStringLiteral("Lyrebird"), QStringLiteral("Numbat")};
    return names;
}

WorkspaceManagerDialog::WorkspaceManagerDialog(const Services &services, QWidget *parent)
    : QDialog(parent), ui(new Ui::WorkspaceManagerDialog), m_services(services), m_model(new WorkspaceModel(this))
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    m_rootIndex = m_model->setRootPath(dataDir(QStringLiteral("workspaces")));
    // Every window's workspace counts here, that of the window that opened the dialog too.
    m_model->setHolderLookup(m_services.windowHolding);
    connect(m_model, &WorkspaceModel::heldElsewhere, this, [this](const QString &name, const QString &window) {
        showError(tr("Manage Workspaces"), tr("\"%1\" is open in the window \"%2\"; switch that window to another "
                                              "workspace first.")
                                               .arg(name, window));
    });
    connect(m_model, &WorkspaceModel::renameRefused, this, [this](const QString &name, const QString &reason) {
        showError(tr("Rename Workspace"), tr("The workspace cannot be renamed \"%1\": %2.").arg(name, reason));
    });
    if (m_rootIndex.isValid()) {
        ui->listView->setModel(m_model);
        ui->listView->setRootIndex(m_rootIndex);
        connect(ui->listView->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this](const QModelIndex &current) { onSelectionChanged(current); });
    } else {
        // Without its folder the list would show the file system's top: nothing is listed,
        // and the dialog says why.
        ui->name->setText(m_model->rootProblem().toHtmlEscaped());
        for (QPushButton *button : {ui->newBtn, ui->renameBtn, ui->cloneBtn, ui->deleteBtn, ui->switchTo,
                                    ui->importButton, ui->exportButton})
            button->setEnabled(false);
    }
    ui->listView->setAlternatingRowColors(true);
    connect(ui->listView, &QAbstractItemView::activated, this, &WorkspaceManagerDialog::loadWorkspaceAndAccept);
    ui->frame->setBackgroundRole(QPalette::Base);
    ui->restoreLast->setChecked(m_services.restoreLast);
    connect(this, &QDialog::accepted, this, &WorkspaceManagerDialog::writeSettings);
    connect(this, &QDialog::rejected, this, &WorkspaceManagerDialog::writeSettings);
}

WorkspaceManagerDialog::~WorkspaceManagerDialog()
{
    delete ui;
}

QString WorkspaceManagerDialog::currentName() const
{
    const QModelIndex index = ui->listView->currentIndex();
    return index.isValid() ? m_model->fileName(index) : QString();
}

void WorkspaceManagerDialog::selectWorkspace(const QString &name)
{
    const QModelIndex index = m_model->index(m_model->workspacePath(name));
    if (index.isValid())
        ui->listView->setCurrentIndex(index);
}

QString WorkspaceManagerDialog::freeName(const QString &name, int counter) const
{
    QString candidate = counter <= 1 ? name : QStringLiteral("%1 (%2)").arg(name, QString::number(counter));
    int next = counter <= 1 ? 2 : counter + 1;
    while (QFileInfo::exists(m_model->workspacePath(candidate)))
        candidate = QStringLiteral("%1 (%2)").arg(name, QString::number(next++));
    return candidate;
}

void WorkspaceManagerDialog::createNewWorkspace(QString target)
{
    const QModelIndex index = m_model->createWorkspace(freeName(target, 1));
    if (index.isValid())
        ui->listView->setCurrentIndex(index);
}

void WorkspaceManagerDialog::on_newBtn_clicked()
{
    auto *dialog = new WorkspaceSaveDialog(this);
    dialog->setWorkspaceModel(m_model);
    const QStringList &names = suggestedNames();
    dialog->setName(names.at(int(QRandomGenerator::global()->bounded(names.size()))));
    connect(dialog, &WorkspaceSaveDialog::saveAs, this, &WorkspaceManagerDialog::createNewWorkspace);
    dialog->show();
}

void WorkspaceManagerDialog::on_renameBtn_clicked()
{
    const QModelIndex index = ui->listView->currentIndex();
    if (!index.isValid())
        return;
    // Asked again by the model as the new name is committed.
    if (!m_model->mayTake(m_model->fileName(index)))
        return;
    ui->listView->setCurrentIndex(index);
    ui->listView->edit(index);
}

void WorkspaceManagerDialog::on_cloneBtn_clicked()
{
    const QString name = currentName();
    if (name.isEmpty())
        return;
    const QString clone = freeName(name, 2);
    const QModelIndex index = m_model->createWorkspace(clone);
    if (!index.isValid())
        return;
    if (!copyFolderContents(m_model->workspacePath(name), m_model->workspacePath(clone)))
        showError(tr("Clone Workspace"), tr("Not every file of \"%1\" could be copied.").arg(name));
}

void WorkspaceManagerDialog::on_deleteBtn_clicked()
{
    const QModelIndex index = ui->listView->currentIndex();
    if (!index.isValid())
        return;
    const QString name = m_model->fileName(index);
    if (!m_model->mayTake(name))
        return;
    if (!confirm(tr("Delete the workspace \"%1\" with all its charts, lists and tickets?").arg(name)))
        return;
    // By the exact path of that folder under the root, never through the row; whether a window
    // holds it is asked again as it goes, for one may have switched to it while the question
    // was open.
    // It goes where it can come back from, as every removal at the user's word does; the
    // dialog says where, with Undo.
    QString error;
    const RecoverableRemoval::Removed removed =
        index.parent() == m_rootIndex ? m_model->takeWorkspace(name, &error) : RecoverableRemoval::Removed();
    if (!removed.isValid()) {
        showError(tr("Delete Workspace"), tr("\"%1\" was not deleted: %2").arg(name, error));
        return;
    }
    RemovalNotice::report(this, removed);
}

void WorkspaceManagerDialog::on_switchTo_clicked()
{
    const QModelIndex index = ui->listView->currentIndex();
    if (index.isValid())
        emit switchTo(m_model->filePath(index));
}

void WorkspaceManagerDialog::on_importButton_clicked()
{
    const QString name = importWorkspace();
    if (!name.isEmpty())
        selectWorkspace(name);
}

void WorkspaceManagerDialog::on_exportButton_clicked()
{
    const QString name = currentName();
    if (!name.isEmpty())
        exportWorkspace(name);
}

void WorkspaceManagerDialog::loadWorkspaceAndAccept()
{
    on_switchTo_clicked();
    accept();
}

void WorkspaceManagerDialog::onSelectionChanged(const QModelIndex &index)
{
    ui->name->setText(QStringLiteral("<big>%1</big>").arg(m_model->fileName(index).toHtmlEscaped()));
    // An imported workspace's screenshot is outside input: its size is checked before decoding.
    const QImage image = IdentityPlate::load(index.data(WorkspaceModel::ScreenshotRole).toString());
    ui->screenshot->setPixmap(image.isNull() ? QPixmap()
                                             : IdentityPlate::fittedPixmap(image, ui->screenshot->size(),
                                                                           devicePixelRatioF()));
}

void WorkspaceManagerDialog::writeSettings()
{
    if (m_services.setRestoreLast)
        m_services.setRestoreLast(ui->restoreLast->isChecked());
}

bool WorkspaceManagerDialog::exportWorkspace(QString workspaceName)
{
    const QString folder = m_model->workspacePath(workspaceName);
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString proposed =
        documents + QLatin1Char('/') + QString(workspaceName).replace(QLatin1Char(' '), QLatin1Char('-'))
        + QStringLiteral(".workspace");
    const QString archive = m_chooseFile ? m_chooseFile(true, proposed)
                                         : QFileDialog::getSaveFileName(this, tr("Export Workspace"), proposed,
                                                                        tr("Workspace (*.workspace)"));
    if (archive.isEmpty())
        return false;
    QString reason;
    const int result = exportWorkspaceArchive(folder, archive, &reason);
    if (result != WorkspaceArchiveDone) {
        QString text = workspaceArchiveErrorString(result, folder, archive);
        if (!reason.isEmpty())
            text += QStringLiteral(": ") + reason;
        showError(tr("Export Workspace"), text);
        return false;
    }
    return true;
}

QString WorkspaceManagerDialog::importWorkspace()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString archive = m_chooseFile ? m_chooseFile(false, documents)
                                         : QFileDialog::getOpenFileName(this, tr("Import Workspace"), documents,
                                                                        tr("Workspace (*.workspace)"));
    if (archive.isEmpty())
        return {};
    QString base = QFileInfo(archive).fileName().section(QLatin1Char('.'), 0, 0);
    if (!WorkspaceModel::isValidName(base))
        base = tr("Imported");
    if (m_model->rootPath().isEmpty()) {
        showError(tr("Import Workspace"), tr("Cannot create the workspace folder %1").arg(m_model->workspacePath(base)));
        return {};
    }
    // Read on a thread of its own into a hidden folder, which becomes the workspace only when
    // whole: a cancel, a failure or the program's end leaves nothing.
    QPointer<WorkspaceManagerDialog> alive(this);
    WorkspaceImport import(archive, m_model->rootPath());
    if (m_importLimits)
        import.setLimits(*m_importLimits);
    if (m_beforeImportEntry)
        import.setBeforeEntry(m_beforeImportEntry);
    runImport(&import, archive);
    // Deleted, or the program ends before the import did: it stops as it goes.
    if (!alive || import.isRunning())
        return {};
    const WorkspaceArchiveOutcome &outcome = import.outcome();
    if (outcome.result == WorkspaceArchiveCancelled)
        return {};
    const QString name = freeName(base, 1);
    const QString folder = m_model->workspacePath(name);
    if (outcome.result != WorkspaceArchiveDone) {
        QString text = workspaceArchiveErrorString(outcome.result, archive, folder);
        if (!outcome.reason.isEmpty())
            text += QStringLiteral(": ") + outcome.reason;
        showError(tr("Import Workspace"), text);
        return {};
    }
    if (!outcome.dropped.isEmpty())
        showWarning(tr("Import Workspace"),
                    tr("These entries of %1 were left out:\n\n%2")
                        .arg(QDir::toNativeSeparators(archive), workspaceArchiveDroppedText(outcome.dropped)));
    // Script studies run code from the archive: the user sees which before they run. Asked, and
    // taken out, while the import is still hidden: a program that ends meanwhile leaves no
    // workspace that would run them unasked.
    const QString unpacked = import.unpackedFolder();
    const QStringList scripts = WorkspaceArchive::scriptStudies(unpacked);
    if (!scripts.isEmpty()
        && !confirm(tr("The workspace \"%1\" attaches these script studies to its charts:\n\n%2\n\nRun them when it "
                       "opens? No removes them from the workspace.")
                        .arg(name, scripts.join(QLatin1Char('\n'))))) {
        QString why;
        if (!WorkspaceArchive::removeScriptStudies(unpacked, &why) || !WorkspaceArchive::scriptStudies(unpacked).isEmpty()) {
            // A declined script never runs: the import is not put in place, and goes with it.
            if (why.isEmpty())
                why = tr("they are still attached after their removal");
            showError(tr("Import Workspace"),
                      tr("The script studies could not be taken out of the imported workspace \"%1\", so it was "
                         "not imported: %2")
                          .arg(name, why));
            return {};
        }
    }
    QString reason;
    if (!WorkspaceModel::isValidName(name) || !import.place(folder, &reason)) {
        showError(tr("Import Workspace"), tr("Cannot create the workspace folder %1").arg(folder)
                                              + (reason.isEmpty() ? QString() : QStringLiteral(": ") + reason));
        return {};
    }
    return name;
}

void WorkspaceManagerDialog::runImport(WorkspaceImport *import, const QString &archive)
{
    // No other import or switch starts meanwhile: the other windows wait disabled. Not through
    // a modal dialog, for a window a modal dialog blocks takes no close, and the program's end on
    // a signal closes every window. The Cancel button, Escape and a close all stop the import.
    // Without a parent: a disabled parent would disable it too.
    QPointer<QProgressDialog> progress =
        new QProgressDialog(tr("Importing %1").arg(QFileInfo(archive).fileName()), tr("Cancel"), 0, 0);
    progress->setAttribute(Qt::WA_DeleteOnClose, false);
    progress->setWindowTitle(tr("Import Workspace"));
    progress->setWindowModality(Qt::NonModal);
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    progress->setMinimumDuration(300);
    progress->setValue(0);
    QList<QPointer<QWidget>> disabled;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (window != progress && window->isVisible() && window->isEnabled()) {
            window->setEnabled(false);
            disabled.append(window);
        }
    }
    QEventLoop loop;
    const QMetaObject::Connection updates =
        connect(import, &WorkspaceImport::progress, progress, [progress](int done, int total) {
            progress->setMaximum(total);
            progress->setValue(done);
        });
    // Once cancelled it stays hidden: a visible window would keep the program's end from quitting.
    connect(progress, &QProgressDialog::canceled, import, [import, progress, updates] {
        disconnect(updates);
        import->cancel();
        progress->hide();
    });
    connect(import, &WorkspaceImport::finished, &loop, &QEventLoop::quit);
    if (import->start()) {
        // The program's end quits this loop too; the import then stops as it is deleted.
        loop.exec();
    }
    for (const QPointer<QWidget> &window : qAsConst(disabled)) {
        if (window)
            window->setEnabled(true);
    }
    delete progress;
}

bool WorkspaceManagerDialog::confirm(const QString &question)
{
    if (m_confirm)
        return m_confirm(question);
    return PlainMessageBox::question(this, windowTitle(), question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
           == QMessageBox::Yes;
}

void WorkspaceManagerDialog::showWarning(const QString &title, const QString &message)
{
    emit archiveError(message);
    auto *box = new QMessageBox(QMessageBox::Warning, title, message, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    PlainMessageBox::keepPlain(box);
    box->show();
}

void WorkspaceManagerDialog::showError(const QString &title, const QString &message)
{
    emit archiveError(message);
    auto *box = new QMessageBox(QMessageBox::Critical, title, message, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    PlainMessageBox::keepPlain(box);
    box->show();
}

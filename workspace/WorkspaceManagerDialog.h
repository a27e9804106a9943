#pragma once

#include <QDialog>
#include <QPersistentModelIndex>

#include "workspace/WorkspaceArchive.h"

#include <functional>
#include <optional>

class WorkspaceImport;
class WorkspaceModel;

namespace Ui {
class WorkspaceManagerDialog;
}

// "Manage Workspaces": the workspace folders with a preview, and the commands to create,
// rename, clone, delete, switch to, import and export them.
class WorkspaceManagerDialog : public QDialog
{
    Q_OBJECT

public:
    // What the dialog needs of the program: which main window, if any, has the workspace folder
    // at a path active (that one is never renamed or deleted), and the start-up choice it shows
    // and sets.
    struct Services
    {
        std::function<QString(const QString &workspacePath)> windowHolding;
        bool restoreLast = true;
        std::function<void(bool)> setRestoreLast;
    };
    // The names a new workspace is offered.
    static const QStringList &suggestedNames();

    WorkspaceManagerDialog(const Services &services, QWidget *parent = nullptr);
    ~WorkspaceManagerDialog() override;

    WorkspaceModel *model() const { return m_model; }
    // Asks before it overwrites or deletes; tests answer for the user.
    void setConfirm(std::function<bool(const QString &question)> confirm) { m_confirm = std::move(confirm); }
    // Where import and export find their files; tests name them instead of asking.
    void setFileChooser(std::function<QString(bool save, const QString &proposed)> chooser)
    {
        m_chooseFile = std::move(chooser);
    }
    // Tests set an import's bounds and hold it before an entry (on the import's thread).
    void setImportLimits(const WorkspaceArchiveLimits &limits) { m_importLimits = limits; }
    void setBeforeImportEntry(std::function<void(int entry)> hold) { m_beforeImportEntry = std::move(hold); }
    // The folder name of the first free "<name>", "<name> (2)", "<name> (3)", ...
    QString freeName(const QString &name, int firstCounter) const;
    QString currentName() const;

signals:
    void switchTo(QString workspacePath);
    // An archive's error, for the status of the caller; the dialog shows it as well.
    void archiveError(QString message);

public slots:
    // The imported workspace's name, empty when nothing was imported.
    QString importWorkspace();
    bool exportWorkspace(QString workspaceName);
    void createNewWorkspace(QString target);
    void selectWorkspace(const QString &name);

private slots:
    void writeSettings();
    void on_newBtn_clicked();
    void on_renameBtn_clicked();
    void on_cloneBtn_clicked();
    void on_deleteBtn_clicked();
    void on_switchTo_clicked();
    void on_importButton_clicked();
    void on_exportButton_clicked();
    void loadWorkspaceAndAccept();
    void onSelectionChanged(const QModelIndex &index);

private:
    void showError(const QString &title, const QString &message);
    void showWarning(const QString &title, const QString &message);
    // Runs the import with a progress dialog until it ends, is cancelled or the program ends.
    void runImport(WorkspaceImport *import, const QString &archive);
    bool confirm(const QString &question);

    Ui::WorkspaceManagerDialog *ui;
    Services m_services;
    WorkspaceModel *m_model;
    QPersistentModelIndex m_rootIndex;
    std::function<bool(const QString &)> m_confirm;
    std::function<QString(bool, const QString &)> m_chooseFile;
    std::optional<WorkspaceArchiveLimits> m_importLimits;
    std::function<void(int)> m_beforeImportEntry;
};

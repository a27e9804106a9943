#pragma once

#include <QHash>
#include <QPair>
#include <QVariant>

#include "shell/FileWriter.h"

#include "app/ApplicationServices.h"
#include "workspace/UnsavedCloseRecord.h"

#include <QModelIndex>
#include <QObject>
#include <QPointer>

#include <functional>

class Autosaver;
class MainWindowCharts;
class QMessageBox;
class QPushButton;
class QSettings;
class QSplitter;
class VantorelMainWindow;
class WorkspaceManagerDialog;
class WorkspaceModel;
class WorkspaceWidget;
class WriteFailureNotice;

namespace Ui {
class VantorelMainWindow;
}

// The workspace side of one main window: its workspace model and autosaver, the save and read
// of the MDI area's documents, the start-up choice, switching, the Workspaces menu and commands,
// and the window's own settings in config.ini.
class MainWindowWorkspaces : public QObject
{
    Q_OBJECT

public:
    struct Parts
    {
        VantorelMainWindow *window;
        Ui::VantorelMainWindow *ui;
        WorkspaceWidget *workspace;
        MainWindowCharts *charts;
        QSplitter *marketsSplitter;
        QSplitter *tablesSplitter;
        QPushButton *selector;
        ApplicationServices services;
    };
    explicit MainWindowWorkspaces(const Parts &parts);
    ~MainWindowWorkspaces() override;

    WorkspaceModel *model() const { return m_model; }
    Autosaver *autosaver() const { return m_autosaver; }
    // Tells of the autosave and the settings at the close when they fail.
    WriteFailureNotice *writeFailureNotice() const { return m_notice; }
    // The workspace a first start makes.
    static QString defaultWorkspaceName();
    // The workspaces active in the open main windows.
    static QStringList activeWorkspaces();
    // The title of the open main window, other than `except`, whose active workspace is the
    // folder at `path`; empty when none.
    static QString windowHolding(const QString &path, const VantorelMainWindow *except);

    // Questions to the user and file choices, answered by tests instead.
    void setConfirm(std::function<bool(const QString &)> confirm) { m_confirm = std::move(confirm); }
    void setFileChooser(std::function<QString(bool, const QString &)> chooser) { m_chooseFile = std::move(chooser); }
    // A manager dialog of this window, not shown.
    WorkspaceManagerDialog *createManagerDialog();

public slots:
    // The save of the named workspace (empty: the active one); false when nothing was saved.
    // With saveAndClose the panes close afterwards, unless the save failed.
    bool saveWorkspace(const QString &name, bool saveAndClose);
    void saveWorkspace();
    void readWorkspace(const QModelIndex &index);

    // Opens the start-up workspace, then runs the autosaver as the settings say.
    void delayedInitialize();
    void openStartupWorkspace();
    // A new workspace of that name with the three default charts, unless it exists.
    void createWorkspace(const QString &name);
    void switchToWorkspace(const QString &filePath);
    void saveWorkspaceAs(const QString &name);

    void readSettings();
    // The window's keys of config.ini; the reason in words when they could not be written.
    FileWriteResult writeSettings();
    // readSettings found the window's size and place of an earlier run and restored them.
    bool geometryRestored() const { return m_geometryRestored; }
    // The window is asked to close: its workspace is saved, and the window settings when it is
    // the last window (why they were not, in settingsNotWritten). When the save fails the user
    // chooses: Retry, close (or quit) without saving, or Cancel, which keeps the window (false).
    // A close nobody can answer (a logout, a shut-down) keeps what the workspace shows in a
    // recovery folder instead, and records for the next start where it is, or that it was lost.
    bool windowClosing(bool lastWindow, bool unattended = false, QString *settingsNotWritten = nullptr);

    // The folder of the recovery folders, and the record of the last unattended close.
    static QString recoveryRoot();
    static QString unsavedCloseRecordPath();
    // Tells over the window what the last run's close kept or lost; a kept workspace is offered.
    void tellOfUnsavedClose(const QVector<UnsavedCloseRecord::Entry> &entries);
    // Copies a recovery folder into a new workspace "<workspace> (recovered)" and switches to it.
    bool openRecovered(const QString &workspace, const QString &folder);

    void newWorkspace();
    void manageWorkspaces();
    void exportWorkspace();
    void importWorkspace();
    // The same with the archive named (one opened with the program) instead of chosen.
    void importWorkspaceFrom(const QString &archive);
    void exportImage();

signals:
    void saveFailed(QString reason);

private slots:
    void onWorkspaceChanged(const QString &name);
    void aboutToShowWorkspaceMenu();
    void slotSetWorkspace();
    void selectNext();
    void selectPrevious();
    void revert();

private:
    enum class SaveOutcome { Saved, NoFolder, Failed };
    // With tell false a failure goes to the log and saveFailed() only.
    SaveOutcome save(const QString &name, QString *reason = nullptr, bool tell = true);
    // Writes the documents on screen into that folder as a workspace save does.
    bool saveInto(const QString &folder, QString *error);
    // Tells the log, the status bar (when tell) and saveFailed() why the workspace was not saved.
    SaveOutcome reportNotSaved(const QString &workspace, const QString &error, QString *reason, bool tell = true);
    // At a close, the documents on screen while no workspace is open (its folder was unusable):
    // saved into a new workspace when the folder can be used now, Failed with the reason if not.
    SaveOutcome saveWithoutWorkspace(QString *reason);
    // The question after a failed save at a close: Retry, Discard, Cancel or UnattendedAnswer.
    enum { UnattendedAnswer = -2 };
    int askAfterFailedSave(const QString &workspace, const QString &reason, bool lastWindow);
    // Saves what the workspace shows into a new recovery folder and records it (or its loss)
    // for the next start; the folder, empty when it could not be kept.
    QString keepForRecovery(const QString &workspace, const QString &reason);
    // Saves the active workspace before another takes the place of its panes. False when
    // that save failed: the user is told why, and the panes and the active workspace stay.
    enum Leaving { Switching, Importing, Exporting };
    bool saveBeforeLeaving(Leaving leaving = Switching);
    // Makes name active, or, when another window has it active, another workspace.
    void activateUntaken(const QString &name);
    // Why the workspace folder of that name could not be made.
    QString whyNotCreated(const QString &name) const;
    // A save that failed, or a workspace that could not be opened or made, told over the
    // window until the user closes it: what it means, and why.
    void showNotSaved(const QString &text, const QString &reason);
    // Says that the workspace `name` could not be made, and why, in the status bar and in the
    // message that stays.
    void notCreated(const QString &name);
    // A workspace not taken because another window has it active, told over the window.
    void showHeldElsewhere(const QString &name, const QString &window);
    void readChart(QSettings &settings);
    // Tells the log and the status bar of the pane files of a workspace that were kept aside.
    // Tells what became of a save of the workspace that a kill cut short.
    void reportCutShortSave(const QString &name, const QString &folder, const QString &what);
    void reportKeptAside(const QString &name, const QString &folder, const QStringList &notices);

    Parts m_parts;
    WorkspaceModel *m_model;
    Autosaver *m_autosaver;
    QPointer<WorkspaceManagerDialog> m_archiveDialog;
    QPointer<QMessageBox> m_notSavedBox;
    WriteFailureNotice *m_notice;
    QMessageBox *m_closeQuestion = nullptr;
    QPointer<QMessageBox> m_heldBox;
    std::function<bool(const QString &)> m_confirm;
    std::function<QString(bool, const QString &)> m_chooseFile;
    bool m_geometryRestored = false;
    // The window's keys as the start read and applied them: the close writes only those that
    // changed since, so a user's edit of the others meanwhile stays.
    QHash<QString, QVariant> m_windowAsRead;
    QList<QPair<QString, QVariant>> windowValues() const;
    // The workspace folder whose read kept files aside, until its next save has set its backup aside.
    QString m_backupToKeep;
};

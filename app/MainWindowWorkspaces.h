#pragma once

#include "app/ApplicationServices.h"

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
    void writeSettings();
    // readSettings found the window's size and place of an earlier run and restored them.
    bool geometryRestored() const { return m_geometryRestored; }
    // The window closes: its workspace is saved, and its settings when it is the last window.
    void windowClosing(bool lastWindow);

    void newWorkspace();
    void manageWorkspaces();
    void exportWorkspace();
    void importWorkspace();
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
    SaveOutcome save(const QString &name, QString *reason = nullptr);
    // Tells the log, the status bar and saveFailed() why the workspace was not saved.
    SaveOutcome reportNotSaved(const QString &workspace, const QString &error, QString *reason);
    // Saves the active workspace before another takes the place of its panes. False when
    // that save failed: the user is told why, and the panes and the active workspace stay.
    enum Leaving { Switching, Importing, Exporting };
    bool saveBeforeLeaving(Leaving leaving = Switching);
    // Makes name active, or, when another window has it active, another workspace.
    void activateUntaken(const QString &name);
    // Why the workspace folder of that name could not be made.
    QString whyNotCreated(const QString &name) const;
    // A save that failed, told over the window: what it means for the panes, and why.
    void showNotSaved(const QString &text, const QString &reason);
    // A workspace not taken because another window has it active, told over the window.
    void showHeldElsewhere(const QString &name, const QString &window);
    void readChart(QSettings &settings);
    // Tells the log and the status bar of the pane files of a workspace that were kept aside.
    void reportKeptAside(const QString &name, const QString &folder, const QStringList &notices);

    Parts m_parts;
    WorkspaceModel *m_model;
    Autosaver *m_autosaver;
    QPointer<WorkspaceManagerDialog> m_archiveDialog;
    QPointer<QMessageBox> m_notSavedBox;
    QPointer<QMessageBox> m_heldBox;
    std::function<bool(const QString &)> m_confirm;
    std::function<QString(bool, const QString &)> m_chooseFile;
    bool m_geometryRestored = false;
    // The workspace folder whose read kept files aside, until its next save has set its backup aside.
    QString m_backupToKeep;
};

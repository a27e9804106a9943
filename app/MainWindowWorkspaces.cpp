/*
 * Ties the documents of one main window to one workspace folder: it writes the panes there, reads
 * them back, switches folders and settles what happens when a closing window cannot be saved.
 * Activation in the workspace model is the hinge: its change signals update the captions and make
 * readWorkspace() replace the panes, so callers that want to keep the open documents save before
 * they activate. Workspace saves pass through save(), which checks the folder and lets saveInto()
 * write the panes; the recovery copy calls saveInto() directly. A read that lost documents leaves
 * a mark in m_backupToKeep, and the next save of that folder acts on it. Window layout and the
 * last workspace's name go to the configuration file separately, when the last window closes.
 */
#include "app/MainWindowWorkspaces.h"

#include "app/ExportToImageDialog.h"
#include "app/ConfigGroupSetAside.h"
#include "app/KeptAsideWarning.h"
#include "app/MainWindowCharts.h"
#include "app/VantorelApplication.h"
#include "app/VantorelMainWindow.h"
#include "app/VantorelMainWindowForm.h"
#include "app/VantorelSettings.h"
#include "app/WriteFailureNotice.h"
#include "app/WorkspacePane.h"
#include "app/WorkspaceWidget.h"
#include "chartwindow/ChartFile.h"
#include "chartwindow/ChartStudyReader.h"
#include "chartwindow/QTAChartChart.h"
#include "log/Log.h"
#include "news/RssFeedReaderWindow.h"
#include "scripting/RunningScriptRecord.h"
#include "shell/AutoAltKeyAccelerator.h"
#include "shell/ContainedFileRemoval.h"
#include "shell/FileNameValidator.h"
#include "shell/Folders.h"
#include "shell/IniEdit.h"
#include "shell/PlainMessageBox.h"
#include "shell/SettingsFileCheck.h"
#include "shell/StoredStateCheck.h"
#include "tables/WatchListWidget.h"
#include "trading/MiniOrderTicket.h"
#include "workspace/Autosaver.h"
#include "workspace/IdentityPlate.h"
#include "workspace/RecoveryFolder.h"
#include "workspace/WorkspaceFolder.h"
#include "workspace/WorkspaceManagerDialog.h"
#include "workspace/WorkspaceModel.h"
#include "workspace/WorkspaceSaveDialog.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QTimer>

#include <cstdlib>

namespace {

// Null when there is no application object; callers then go without the settings or use a default
// of their own.
VantorelSettings *applicationSettings()
{
    VantorelApplication *app = VantorelApplication::instance();
    return app ? app->globalSettings() : nullptr;
}

// Documents that write their pane file themselves and say why it failed.
template <typename Document>
WorkspaceFolder::PaneWriter plainWriter(Document *document)
{
    // The writer runs later, inside WorkspaceFolder::save(). The guarded pointer turns null if the
    // document is deleted before then, and the save fails with a message instead of using a dead
    // object.
    QPointer<Document> guarded(document);
    return [guarded](const QString &folder, const QString &ordinal, QString *error) {
        if (!guarded) {
            *error = QObject::tr("A document closed during the save");
            return false;
        }
        return guarded->writeToWorkspace(folder, ordinal, error);
    };
}

} // namespace

// The signals are connected here, but no workspace is opened yet: that waits for
// delayedInitialize(). Only the window's layout is read at once, as the last step.
MainWindowWorkspaces::MainWindowWorkspaces(const Parts &parts)
    : QObject(parts.window)
    , m_parts(parts)
    , m_model(new WorkspaceModel(this))
    , m_autosaver(new Autosaver(this))
    , m_notice(new WriteFailureNotice(parts.window))
{
    m_model->setRootPath(dataDir(QStringLiteral("workspaces")));
    // Every way into a workspace (menu, Alt+Up / Alt+Down, Manage Workspaces, New Workspace,
    // import, the start) ends in the model's activation, which asks this.
    m_model->setHolderLookup([window = parts.window](const QString &path) { return windowHolding(path, window); });
    connect(m_model, &WorkspaceModel::heldElsewhere, this, &MainWindowWorkspaces::showHeldElsewhere);
    // The model has two signals of this name. The one with the name updates captions and the
    // outliner, the one with the index reads the documents.
    connect(m_model, qOverload<QString>(&WorkspaceModel::activeWorkspaceChanged), this,
            &MainWindowWorkspaces::onWorkspaceChanged);
    connect(m_model, qOverload<QModelIndex>(&WorkspaceModel::activeWorkspaceChanged), this,
            &MainWindowWorkspaces::readWorkspace);
    // The overload without arguments is the quiet autosave, which leaves it to the notice whether
    // the user is told.
    connect(m_autosaver, &Autosaver::save, this, qOverload<>(&MainWindowWorkspaces::saveWorkspace));
    // These follow later changes of the settings; the values in force at the start are applied in
    // delayedInitialize().
    if (VantorelSettings *settings = applicationSettings()) {
        connect(settings, &VantorelSettings::autosaveChanged, m_autosaver, &Autosaver::setEnabled);
        connect(settings, &VantorelSettings::saveIntervalChanged, m_autosaver, &Autosaver::setInterval);
    }

    Ui::VantorelMainWindow *ui = m_parts.ui;
    connect(ui->menuWorkspaces, &QMenu::aboutToShow, this, &MainWindowWorkspaces::aboutToShowWorkspaceMenu);
    connect(ui->actionWorkspaceNext, &QAction::triggered, this, &MainWindowWorkspaces::selectNext);
    connect(ui->actionWorkspacePrevious, &QAction::triggered, this, &MainWindowWorkspaces::selectPrevious);
    connect(ui->actionWorkspaceRevert, &QAction::triggered, this, &MainWindowWorkspaces::revert);
    connect(ui->actionWorkspaceNew, &QAction::triggered, this, &MainWindowWorkspaces::newWorkspace);
    connect(ui->actionManageWorkspaces, &QAction::triggered, this, &MainWindowWorkspaces::manageWorkspaces);
    connect(ui->actionExport_Workspace, &QAction::triggered, this, &MainWindowWorkspaces::exportWorkspace);
    connect(ui->actionImport_Workspace, &QAction::triggered, this, &MainWindowWorkspaces::importWorkspace);
    connect(ui->actionExportImage, &QAction::triggered, this, &MainWindowWorkspaces::exportImage);
    readSettings();
}

MainWindowWorkspaces::~MainWindowWorkspaces() = default;

// Not passed through tr(), so the folder has the same name in every interface language. It is also
// the stem for names such as "Default (2)".
QString MainWindowWorkspaces::defaultWorkspaceName()
{
    return QStringLiteral("Default");
}

// ---- save and read -----------------------------------------------------------------------

void MainWindowWorkspaces::saveWorkspace()
{
    // The autosave: the program's own, told once per reason rather than at every interval.
    const QString workspace = m_model->activeWorkspaceName();
    QString reason;
    // An empty name means the active workspace, and false keeps save() from showing an alert
    // itself. With no workspace active the outcome is NoFolder, which matches neither branch
    // below, so nothing is said.
    const SaveOutcome outcome = save(QString(), &reason, false);
    const QString autosave = QStringLiteral("autosave");
    if (outcome == SaveOutcome::Saved) {
        m_notice->succeeded(autosave);
    } else if (outcome == SaveOutcome::Failed
               && m_notice->failed(autosave,
                                   tr("The workspace \"%1\" could not be saved. Its documents stay open; the next "
                                      "autosave tries again.")
                                       .arg(workspace),
                                   reason)) {
        m_parts.window->alertMessage(tr("Workspace \"%1\" not saved: %2").arg(workspace, reason));
    }
}

// True means that the documents were written. False covers both a failed save and no workspace to
// save into.
bool MainWindowWorkspaces::saveWorkspace(const QString &name, bool saveAndClose)
{
    const SaveOutcome outcome = save(name);
    // Closed after a failed save, the panes would be lost with everything since the last save.
    if (saveAndClose && outcome != SaveOutcome::Failed)
        m_parts.workspace->closeAllSubWindows();
    return outcome == SaveOutcome::Saved;
}

// Returns NoFolder when neither a name nor an active workspace is there, Failed when something was
// to be saved and was not, and Saved otherwise. The reason is filled in only on failure and may be
// null. Saving under another name does not make that workspace active.
MainWindowWorkspaces::SaveOutcome MainWindowWorkspaces::save(const QString &name, QString *reason, bool tell)
{
    // Taken before the writing starts, so a change made while the files are written does not count
    // as saved by the time shown later.
    const QDateTime started = QDateTime::currentDateTimeUtc();
    // By name, not by the model's row: the row of a folder can be dropped and made again while
    // the model re-reads the root, and a save through it would then go nowhere.
    const QString workspace = name.isEmpty() ? m_model->activeWorkspaceName() : name;
    if (workspace.isEmpty())
        return SaveOutcome::NoFolder;
    const QString folder = m_model->workspacePath(workspace);
    // A folder that cannot be written is tried all the same: the save then says why. One that is
    // not there saves nothing either, and says so.
    if (!m_model->workspaceExists(workspace))
        return reportNotSaved(workspace, tr("its folder %1 is missing").arg(QDir::toNativeSeparators(folder)), reason,
                              tell);

    QString error;
    // The read kept files of this folder aside: the save before, in "backup", may be the only
    // whole copy of those documents, so this save does not take it.
    if (!m_backupToKeep.isEmpty() && QFileInfo(m_backupToKeep).canonicalFilePath() == QFileInfo(folder).canonicalFilePath()) {
        // Has to succeed before anything is written. When it fails, the mark stays set and the
        // next save tries again. A save into a different folder skips this step and leaves the
        // mark alone.
        if (!WorkspaceFolder::keepBackupAside(folder, &error))
            return reportNotSaved(workspace, error, reason, tell);
        // Cleared after one success, so later saves replace their backup in the usual way.
        m_backupToKeep.clear();
    }
    if (!saveInto(folder, &error))
        return reportNotSaved(workspace, error, reason, tell);
    // Reached only after a complete save. askAfterFailedSave() shows this time to say how much
    // would be lost.
    m_autosaver->setLastSaved(started);
    return SaveOutcome::Saved;
}

// Collects a kind and a writer for each pane and lets WorkspaceFolder::save() call the writers.
// The folder is a parameter so that keepForRecovery() can send the same panes elsewhere. A pane
// whose widget is none of the four document types is left out.
bool MainWindowWorkspaces::saveInto(const QString &folder, QString *error)
{
    WorkspaceWidget *area = m_parts.workspace;
    QVector<WorkspaceFolder::Pane> panes;
    QList<QMdiSubWindow *> maximised;
    for (WorkspacePane *pane : area->paneList()) {
        // Saved with its normal geometry.
        if (pane->isMaximized()) {
            // The writers and the screenshot see the pane at its normal size. It is noted down so
            // that it can be maximised again afterwards.
            pane->showNormal();
            maximised.append(pane);
        }
        QWidget *document = pane->widget();
        // The type of the widget inside the pane decides its kind. readWorkspace() switches over
        // the same kinds, so a new document type needs a branch in both places.
        if (auto *chart = qobject_cast<QTAChartChart *>(document)) {
            // As in plainWriter(), the lambda must not hold a bare pointer to a chart that could
            // be closed before the writer runs.
            QPointer<QTAChartChart> guarded(chart);
            panes.append({WorkspaceFolder::Chart, [guarded](const QString &f, const QString &o, QString *error) {
                              return guarded && ChartFile::writeToWorkspace(guarded, f, o, error);
                          }});
        } else if (auto *list = qobject_cast<WatchListWidget *>(document)) {
            panes.append({WorkspaceFolder::WatchList, plainWriter(list)});
        } else if (auto *ticket = qobject_cast<MiniOrderTicket *>(document)) {
            panes.append({WorkspaceFolder::Ticket, plainWriter(ticket)});
        } else if (auto *news = qobject_cast<RssFeedReaderWindow *>(document)) {
            QPointer<RssFeedReaderWindow> guarded(news);
            panes.append({WorkspaceFolder::NewsFeed, [guarded](const QString &f, const QString &o, QString *error) {
                              return guarded && guarded->writeToWorkspace(f, o, error);
                          }});
        }
    }
    // The result is kept instead of returned at once, because the maximised panes have to be
    // restored after a failed save as well.
    const bool saved = WorkspaceFolder::save(folder, area->grabContents().toImage(), panes, error);
    for (QMdiSubWindow *pane : qAsConst(maximised))
        pane->showMaximized();
    return saved;
}

// The common way out of a failed save: it returns Failed so that save() can return the call
// directly. The log entry and the saveFailed signal come every time, even for the quiet autosave;
// only the alert depends on tell.
MainWindowWorkspaces::SaveOutcome MainWindowWorkspaces::reportNotSaved(const QString &workspace, const QString &error,
                                                                   QString *reason, bool tell)
{
    if (reason)
        *reason = error;
    qWarning().noquote() << "Workspace not saved:" << error;
    if (tell)
        m_parts.window->alertMessage(tr("Workspace \"%1\" not saved: %2").arg(workspace, error));
    emit saveFailed(error);
    return SaveOutcome::Failed;
}

// True tells the caller to go on, either because the documents were saved or because no workspace
// is active. On false the caller has to stop and leave the panes alone. The argument only chooses
// the wording of the message.
bool MainWindowWorkspaces::saveBeforeLeaving(Leaving leaving)
{
    const QString name = m_model->activeWorkspaceName();
    QString error;
    // No workspace active: nothing to save. A folder gone from under the workspace is a failed
    // save like any other: the panes stay, and New Workspace can keep them under a name.
    if (save(name, &error) != SaveOutcome::Failed)
        return true;

    // Adds what the failure means for the user: the step was called off and the workspace is still
    // open.
    m_parts.window->alertMessage(tr("Workspace \"%1\" not saved: %2; it stays open").arg(name, error));
    QString text;
    switch (leaving) {
    case Switching:
        text = tr("The workspace \"%1\" could not be saved, so it stays open with its documents. Switch again "
                  "once it can be saved.");
        break;
    case Importing:
        text = tr("The workspace \"%1\" could not be saved, so it stays open with its documents and nothing was "
                  "imported. Import again once it can be saved.");
        break;
    case Exporting:
        text = tr("The workspace \"%1\" could not be saved, so nothing was exported: the archive would miss what "
                  "is on the screen. Export again once it can be saved.");
        break;
    }
    showNotSaved(text.arg(name), error);
    return false;
}

// While the box is open, a further call replaces its two texts instead of stacking a second box.
// It is shown without waiting, so the caller continues at once.
void MainWindowWorkspaces::showNotSaved(const QString &text, const QString &reason)
{
    // One message however often the user tries while the disk is full.
    if (!m_notSavedBox) {
        m_notSavedBox = new QMessageBox(QMessageBox::Warning, tr("Workspaces"), QString(), QMessageBox::Ok,
                                        m_parts.window);
        m_notSavedBox->setAttribute(Qt::WA_DeleteOnClose);
        // Window modal blocks only this main window; the program's other windows stay usable.
        m_notSavedBox->setWindowModality(Qt::WindowModal);
    }
    m_notSavedBox->setText(text);
    m_notSavedBox->setInformativeText(reason);
    PlainMessageBox::keepPlain(m_notSavedBox);
    m_notSavedBox->show();
}

// The model calls this when it refuses an activation. The active workspace has not changed by
// then, which is why its name can be given as the one this window stays on.
void MainWindowWorkspaces::showHeldElsewhere(const QString &name, const QString &window)
{
    const QString text = tr("The workspace \"%1\" is open in the window \"%2\", so this window stays on \"%3\". "
                            "A workspace is open in one window at a time: switch that window to another workspace "
                            "first.")
                             .arg(name, window, m_model->activeWorkspaceName());
    if (!m_heldBox) {
        m_heldBox = new QMessageBox(QMessageBox::Information, tr("Workspaces"), QString(), QMessageBox::Ok,
                                    m_parts.window);
        // The fixed object name lets the box be found without relying on its translated text.
        m_heldBox->setObjectName(QStringLiteral("workspaceHeldElsewhere"));
        m_heldBox->setAttribute(Qt::WA_DeleteOnClose);
        m_heldBox->setWindowModality(Qt::WindowModal);
    }
    m_heldBox->setText(text);
    PlainMessageBox::keepPlain(m_heldBox);
    m_heldBox->show();
}

// Replaces the open panes with the documents of the folder. It does not save first: switching does
// that beforehand, and revert() counts on it not happening.
void MainWindowWorkspaces::readWorkspace(const QModelIndex &index)
{
    const QString folder = m_model->filePath(index);
    const QFileInfo info(folder);
    // Checked before any pane is closed, so a folder that is missing or cannot be read leaves the
    // present documents on the screen.
    if (folder.isEmpty() || !info.isDir() || !info.isReadable())
        return;
    WorkspaceWidget *area = m_parts.workspace;
    // Set while panes are added one by one and cleared after the loop, where a single scaling is
    // queued for all of them.
    area->setProperty("DontAutoScale", true);
    area->closeAllSubWindows();
    // The documents bring back their own window places below, and those would not show in a tabbed
    // area.
    if (area->viewMode() == QMdiArea::TabbedView)
        area->setViewMode(QMdiArea::SubWindowView);

    // A save of it that a kill cut short is finished or undone before anything is read: its
    // folder may hold none of its documents until then.
    // One that can be neither finished nor undone stays as it is, and no save goes over it.
    QString cutShort;
    // Has to come before paneFiles() lists the folder, since finishing or undoing the save can
    // change which files are there.
    WorkspaceFolder::completeCutShortSave(folder, &cutShort);
    if (!cutShort.isEmpty())
        reportCutShortSave(m_model->fileName(index), folder, cutShort);

    // The notices are gathered here and reported together after the loop, so that the status line
    // gets one message and not one per file.
    QStringList keptAside;
    RunningScriptRecord *record = m_parts.services.scripting.runningScripts;
    for (const WorkspaceFolder::PaneFile &file : WorkspaceFolder::paneFiles(folder)) {
        // Named while it is read, its drawings and studies too: a file that ends the program
        // here is set aside at the next start, and the rest of the workspace opens.
        const std::shared_ptr<void> reading = RunningScriptRecord::reading(record, file.path);
        // Opened, a file that cannot be read would become an empty document, and the next
        // save would put that in its place: it is kept aside and its document not opened.
        const QString notice = WorkspaceFolder::keepAsideIfUnreadable(file.path);
        if (!notice.isEmpty()) {
            keptAside.append(notice);
            continue;
        }
        QSettings settings(file.path, QSettings::IniFormat);
        switch (file.kind) {
        case WorkspaceFolder::Chart:
            // Chart panes come from createChart(), which already shows them in the area, so this
            // case has no pane to add.
            readChart(settings);
            break;
        case WorkspaceFolder::WatchList: {
            WorkspacePane *pane = m_parts.window->createWatchListSubWindow();
            auto *list = qobject_cast<WatchListWidget *>(pane->widget());
            // The text returned says what was refused in the file. The user is told, and the watch
            // list opens all the same.
            const QString refused = list->readSettings(settings);
            if (!refused.isEmpty())
                m_parts.window->tellRefused(refused);
            area->addSubWindow(pane, Qt::WindowFlags());
            // This and the two cases below keep one order: content, adding to the area, window
            // geometry, show. The geometry belongs to the sub-window, so it can be applied only
            // once the pane is in the area, and showing it last avoids a jump.
            list->readWindowSettings(settings);
            pane->show();
            break;
        }
        case WorkspaceFolder::Ticket: {
            WorkspacePane *pane = m_parts.window->createTicketSubWindow();
            auto *ticket = qobject_cast<MiniOrderTicket *>(pane->widget());
            ticket->readSettings(&settings);
            QMdiSubWindow *window = area->addSubWindow(pane, Qt::WindowFlags());
            // A ticket floats above the charts and can be rolled up but not maximised. The flags
            // are combined with the present ones, so the rest of the frame stays as it was.
            window->setWindowFlags((window->windowFlags() | Qt::WindowStaysOnTopHint | Qt::WindowShadeButtonHint)
                                   & ~Qt::WindowMaximizeButtonHint);
            ticket->readWindowSettings(&settings);
            window->show();
            break;
        }
        case WorkspaceFolder::NewsFeed: {
            WorkspacePane *pane = m_parts.window->createNewsFeedSubWindow();
            auto *news = qobject_cast<RssFeedReaderWindow *>(pane->widget());
            news->readFromWorkspace(settings);
            QMdiSubWindow *window = area->addSubWindow(pane, Qt::WindowFlags());
            window->setWindowFlags(window->windowFlags() | Qt::WindowShadeButtonHint);
            news->readWindowGeometry(settings);
            window->show();
            break;
        }
        // Not a kind of document; the case is there so that the switch names each value of the
        // enumeration.
        case WorkspaceFolder::KindCount:
            break;
        }
    }
    area->setProperty("DontAutoScale", false);
    // Runs on the next turn of the event loop, when the new panes have been laid out. With the
    // area as context the call is dropped if the area is destroyed first.
    QTimer::singleShot(0, area, &WorkspaceWidget::scale);
    if (!keptAside.isEmpty()) {
        // From here until the next save of this folder succeeds in setting the backup aside, that
        // backup is protected.
        m_backupToKeep = folder;
        reportKeptAside(m_model->fileName(index), folder, keptAside);
    }
    // A file of it that this start set aside (its read ended the last run) is missed as an
    // unreadable one is: the save before may hold it whole.
    if (VantorelApplication *app = VantorelApplication::instance()) {
        // The files set aside at this start never reached the loop above, so they are asked for
        // separately and protect the backup in the same way.
        if (!app->takeDocumentsSetAside(folder).isEmpty())
            m_backupToKeep = folder;
    }
    qInfo().noquote() << QStringLiteral("Workspace \"%1\" opened with %2 documents")
                             .arg(m_model->fileName(index))
                             .arg(area->paneList().size());
    // Emitted last, when the panes exist and have been filled. The early return above emits
    // nothing.
    emit m_parts.window->workspaceLoaded(m_model->fileName(index));
}

// Each notice goes in full to the log and to the window's warning. The status line has room for
// one message: a single notice is quoted there, while three become "3 document files cannot be
// read".
void MainWindowWorkspaces::reportKeptAside(const QString &name, const QString &folder, const QStringList &notices)
{
    VantorelApplication *app = VantorelApplication::instance();
    for (const QString &notice : notices) {
        const QString text = tr("Workspace \"%1\" (%2): %3; its document is not opened")
                                 .arg(name, QDir::toNativeSeparators(folder), notice);
        qWarning().noquote() << text;
        // The application or its log may not be there; the warning above has been written in
        // either case.
        if (app && app->log())
            app->log()->error(text);
        m_parts.window->keptAsideWarning()->add(text);
    }
    m_parts.window->alertMessage(
        notices.size() == 1
            ? tr("Workspace \"%1\": %2; its document is not opened").arg(name, notices.first())
            : tr("Workspace \"%1\": %2 document files cannot be read and were kept aside; the log names them")
                  .arg(name, QString::number(notices.size())));
}

// Uses the same channels as reportKeptAside(), but there is just one text. The status line leaves
// out the folder path to stay short.
void MainWindowWorkspaces::reportCutShortSave(const QString &name, const QString &folder, const QString &what)
{
    const QString text = tr("Workspace \"%1\" (%2): %3").arg(name, QDir::toNativeSeparators(folder), what);
    qWarning().noquote() << text;
    VantorelApplication *app = VantorelApplication::instance();
    if (app && app->log())
        app->log()->error(text);
    m_parts.window->keptAsideWarning()->add(text);
    m_parts.window->alertMessage(tr("Workspace \"%1\": %2").arg(name, what));
}

// Reads twice from the same file: first the few values createChart() needs, then the rest into the
// finished chart.
void MainWindowWorkspaces::readChart(QSettings &settings)
{
    settings.beginGroup(QStringLiteral("chart"));
    const QString dataFeed = settings.value(QStringLiteral("dataFeed"), QStringLiteral("Haverlund")).toString();
    const QString symbol = settings.value(QStringLiteral("symbol")).toString();
    // Empty when the key is missing; createChart() then opens the chart at "m5".
    const QString interval = settings.value(QStringLiteral("interval")).toString();
    // A file without link entries gives 0, the same value createChart() uses when no channel is
    // passed.
    const int symbolLink = settings.value(QStringLiteral("symbolLink"), 0).toInt();
    const int intervalLink = settings.value(QStringLiteral("intervalLink"), 0).toInt();
    // The group has to be closed before the readers below get the settings, or their keys would be
    // looked up inside "chart".
    settings.endGroup();
    QTAChartChart *chart = m_parts.charts->createChart(symbol, interval, symbolLink, intervalLink);
    // The feed is set before the rest of the file is applied to the chart.
    chart->setDataFeed(dataFeed);
    // With the study service the reader restores the chart together with its studies. Without it
    // the settings alone are read, in two steps whose order has to be kept.
    if (m_parts.services.chartStudies) {
        ChartStudyReader::readChartFile(settings, chart, *m_parts.services.chartStudies);
    } else {
        ChartFile::readEarlySettings(chart, settings);
        ChartFile::readSettings(chart, settings);
    }
}

// Goes through the open main windows. One without a workspace manager, or with no workspace
// active, adds nothing, so the list can be shorter than the number of windows.
QStringList MainWindowWorkspaces::activeWorkspaces()
{
    QStringList names;
    for (VantorelMainWindow *window : VantorelMainWindow::openMainWindows()) {
        if (MainWindowWorkspaces *workspaces = window->workspaces()) {
            const QString name = workspaces->model()->activeWorkspaceName();
            if (!name.isEmpty())
                names.append(name);
        }
    }
    return names;
}

// Returns the title of the window that has the folder active, or an empty string when it is free.
// The window passed as except is skipped, so a window does not count as its own rival; null makes
// every open window count.
QString MainWindowWorkspaces::windowHolding(const QString &path, const VantorelMainWindow *except)
{
    // By the folder itself: a link or another spelling of the name is the same workspace.
    const QString wanted = QFileInfo(path).canonicalFilePath();
    // canonicalFilePath() is empty for a path that does not exist, and such a folder is held by
    // nobody. Without this return, two missing folders would compare as equal.
    if (wanted.isEmpty())
        return QString();
    for (VantorelMainWindow *window : VantorelMainWindow::openMainWindows()) {
        MainWindowWorkspaces *workspaces = window->workspaces();
        if (window == except || !workspaces)
            continue;
        const QString active = workspaces->model()->activeWorkspacePath();
        if (!active.isEmpty() && QFileInfo(active).canonicalFilePath() == wanted)
            return window->windowTitle();
    }
    return QString();
}

// ---- dialogs -----------------------------------------------------------------------------

WorkspaceManagerDialog *MainWindowWorkspaces::createManagerDialog()
{
    // With null as the exception, the dialog also sees the workspace of this very window as held.
    WorkspaceManagerDialog::Services services;
    services.windowHolding = [](const QString &path) { return windowHolding(path, nullptr); };
    VantorelSettings *settings = applicationSettings();
    services.restoreLast = settings ? settings->autoloadWorkspace() : true;
    // Set only when there are settings to write to; otherwise the dialog gets no function for it.
    if (settings)
        services.setRestoreLast = [settings](bool on) { settings->setAutoloadWorkspace(on); };
    auto *dialog = new WorkspaceManagerDialog(services, m_parts.window);
    // An answer function set on this object replaces the dialog's own question. The lambda reads
    // the member when it is called, so a function exchanged later is used too.
    if (m_confirm)
        dialog->setConfirm([this](const QString &question) { return m_confirm(question); });
    if (m_chooseFile)
        dialog->setFileChooser([this](bool save, const QString &proposed) { return m_chooseFile(save, proposed); });
    // The switch goes through switchToWorkspace(), so the open documents are saved before they are
    // replaced.
    connect(dialog, &WorkspaceManagerDialog::switchTo, this, &MainWindowWorkspaces::switchToWorkspace);
    return dialog;
}

// Returns as soon as the dialog is shown; the work is done in the lambda when a name is confirmed.
void MainWindowWorkspaces::newWorkspace()
{
    auto *dialog = new WorkspaceSaveDialog(m_parts.window);
    dialog->setWorkspaceModel(m_model);
    connect(dialog, &WorkspaceSaveDialog::saveAs, this, [this](const QString &name) {
        // Another window's workspace is not offered for replacing at all.
        if (!m_model->mayTake(name))
            return;
        // The panes would replace that workspace's own: the user says so first.
        if (m_model->workspaceExists(name) && name != m_model->activeWorkspaceName()) {
            // Asked only for an existing workspace other than the active one: under its own name,
            // this is an ordinary save.
            const QString question = tr("A workspace named \"%1\" exists. Replace its documents with the ones "
                                        "open now?")
                                         .arg(name);
            // No is the default button, so pressing Enter by habit replaces nothing.
            const bool yes = m_confirm ? m_confirm(question)
                                       : PlainMessageBox::question(m_parts.window, tr("New Workspace"), question,
                                                                    QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
                                             == QMessageBox::Yes;
            if (!yes)
                return;
        }
        saveWorkspaceAs(name);
    });
    dialog->show();
}

void MainWindowWorkspaces::exportImage()
{
    auto *dialog = new ExportToImageDialog(m_parts.window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWorkspace(m_parts.workspace);
    // A null image means there is no plate to use, and the dialog is then left without one.
    const QImage plate = IdentityPlate::load(IdentityPlate::filePath());
    if (!plate.isNull())
        dialog->setIdentityPlate(plate);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void MainWindowWorkspaces::manageWorkspaces()
{
    // A new dialog for each call, apart from the hidden one in m_archiveDialog that export and
    // import share.
    WorkspaceManagerDialog *dialog = createManagerDialog();
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

// Does nothing when no workspace is active. Otherwise the documents are saved first, because the
// archive is made from the folder and not from the panes.
void MainWindowWorkspaces::exportWorkspace()
{
    const QString name = m_model->activeWorkspaceName();
    if (name.isEmpty())
        return;
    // The archive holds what is on the screen now, or is not written.
    if (!saveBeforeLeaving(Exporting))
        return;
    // A hidden dialog, kept while its error message may be on screen.
    if (!m_archiveDialog)
        m_archiveDialog = createManagerDialog();
    m_archiveDialog->exportWorkspace(name);
}

void MainWindowWorkspaces::importWorkspace()
{
    // An empty path means that the dialog asks the user for the archive.
    importWorkspaceFrom(QString());
}

// With a path, the file is imported without asking for it. The save comes first, and the imported
// workspace is activated only at the very end, so a cancelled import leaves the open documents as
// they are.
void MainWindowWorkspaces::importWorkspaceFrom(const QString &archive)
{
    // The documents open now are kept before the imported ones replace them; when they cannot
    // be, nothing is imported.
    if (!saveBeforeLeaving(Importing))
        return;
    if (!m_archiveDialog)
        m_archiveDialog = createManagerDialog();
    // Answers the dialog's request for a file to open with the given path, and a request for a
    // file to save with nothing.
    if (!archive.isEmpty())
        m_archiveDialog->setFileChooser([archive](bool save, const QString &) { return save ? QString() : archive; });
    // The import runs an event loop: the window may be closed meanwhile (the program's end).
    QPointer<WorkspaceManagerDialog> dialog = m_archiveDialog;
    // An empty name means that nothing was imported. The dialog may be gone when this returns,
    // hence the guarded pointer and the check after it.
    const QString name = dialog->importWorkspace();
    if (dialog && !archive.isEmpty()) {
        // The answer above was meant for one import only. The dialog is used again, so it gets
        // back the chooser of this object, or none.
        if (m_chooseFile)
            dialog->setFileChooser([this](bool save, const QString &proposed) { return m_chooseFile(save, proposed); });
        else
            dialog->setFileChooser(nullptr);
    }
    if (!name.isEmpty())
        m_model->setActiveWorkspace(name);
}

// ---- start-up and switching --------------------------------------------------------------

void MainWindowWorkspaces::delayedInitialize()
{
    // The workspace is opened before the autosave settings are applied, so they first take effect
    // on a window that already shows its documents.
    openStartupWorkspace();
    if (VantorelSettings *settings = applicationSettings()) {
        m_autosaver->setEnabled(settings->autosave());
        m_autosaver->setInterval(settings->saveInterval());
    }
}

// Tries in turn: a new default workspace when there is none; the first one when restoring is off
// or no last name is stored; the last one; and finally one named after the last, with characters
// cleaned. activateUntaken() may still pick another if the choice is open in another window.
void MainWindowWorkspaces::openStartupWorkspace()
{
    // Without its folder there is no workspace to open, and none is made up elsewhere.
    if (!m_model->rootProblem().isEmpty()) {
        const QString text = tr("No workspace is opened or saved: %1").arg(m_model->rootProblem());
        qWarning().noquote() << text;
        VantorelApplication *app = VantorelApplication::instance();
        if (app && app->log())
            app->log()->error(text);
        m_parts.window->alertMessage(text);
        // The status line is soon someone else's: the reason stays in view until read.
        showNotSaved(tr("No workspace is opened or saved."), m_model->rootProblem());
        return;
    }
    if (!m_model->hasWorkspaces()) {
        createWorkspace(defaultWorkspaceName());
        return;
    }
    // Written by writeSettings() when the last window closes.
    const QString last = IniEdit(configFile()).settings()->value(QStringLiteral("workspace/last")).toString();
    VantorelSettings *settings = applicationSettings();
    const bool restore = settings ? settings->autoloadWorkspace() : true;
    // value(0) gives an empty string instead of failing when the list is empty.
    const QString first = m_model->workspaceNames().value(0);
    if (!restore || last.isEmpty()) {
        activateUntaken(first);
        return;
    }
    if (m_model->workspaceExists(last)) {
        activateUntaken(last);
        return;
    }
    // A file under the root was never a workspace (an earlier run could take one for it):
    // nothing of it is restored, and no workspace is made up from its name.
    if (QFileInfo::exists(m_model->workspacePath(last))) {
        activateUntaken(first);
        return;
    }
    // Reached only when nothing of the stored name exists, for example after its folder was
    // deleted. A workspace under the cleaned name is used if there is one, and otherwise made with
    // the starting charts.
    const QString cleaned = FileNameValidator::cleanedName(last);
    if (m_model->workspaceExists(cleaned))
        activateUntaken(cleaned);
    else
        createWorkspace(cleaned);
    // Whatever happened, one workspace is active from here on.
    if (m_model->activeWorkspaceName().isEmpty())
        activateUntaken(first);
}

// Tries the wanted name, then the others in the model's order, and makes a new workspace when all
// are taken. With "Default" and "Default (2)" both open elsewhere, this window gets "Default (3)".
void MainWindowWorkspaces::activateUntaken(const QString &name)
{
    // Two windows on one workspace would each save over the other's documents: a window opens
    // one that no other window has active, or a new one. Nobody asked for that one by name, so
    // this is no refusal to tell.
    if (m_model->heldBy(name).isEmpty()) {
        m_model->setActiveWorkspace(name);
        return;
    }
    for (const QString &other : m_model->workspaceNames()) {
        if (m_model->heldBy(other).isEmpty()) {
            m_model->setActiveWorkspace(other);
            return;
        }
    }
    QString fresh = defaultWorkspaceName();
    // Tests for anything at that path, a plain file included, since a folder could not be made
    // there either.
    for (int n = 2; QFileInfo::exists(m_model->workspacePath(fresh)); ++n)
        fresh = QStringLiteral("%1 (%2)").arg(defaultWorkspaceName(), QString::number(n));
    createWorkspace(fresh);
}

// Puts a reason together after a failed creation by checking the likely causes again, the most
// general first. The last return is for the case where none of them applies.
QString MainWindowWorkspaces::whyNotCreated(const QString &name) const
{
    if (!m_model->rootProblem().isEmpty())
        return m_model->rootProblem();
    const QString path = m_model->workspacePath(name);
    const QFileInfo info(path);
    // exists() follows a link and is false when its target is gone, although the name is still
    // taken. The second test catches that, and the message then asks for the entry to be moved.
    if (info.exists() || info.isSymLink()) {
        if (!info.isDir())
            return tr("a file named \"%1\" is in the workspaces folder %2; rename or move it, or choose another name")
                .arg(name, QDir::toNativeSeparators(m_model->rootPath()));
        return tr("it exists");
    }
    if (!WorkspaceModel::isValidName(name))
        return tr("\"%1\" cannot be the name of a folder").arg(name);
    return tr("its folder cannot be made in %1").arg(QDir::toNativeSeparators(m_model->rootPath()));
}

void MainWindowWorkspaces::notCreated(const QString &name)
{
    const QString why = whyNotCreated(name);
    m_parts.window->alertMessage(tr("Cannot create the workspace \"%1\": %2").arg(name, why));
    // Longer than a status line: all of it where it stays until read.
    showNotSaved(tr("Cannot create the workspace \"%1\".").arg(name), why);
}

// Does nothing when the workspace exists already, so the starting charts are never added to
// someone's own documents.
void MainWindowWorkspaces::createWorkspace(const QString &name)
{
    if (m_model->workspaceExists(name))
        return;
    const QModelIndex index = m_model->createWorkspace(name);
    if (!index.isValid()) {
        notCreated(name);
        return;
    }
    // Has to come before the charts are made: activating reads the still empty folder and closes
    // the panes in the window, which would take the new charts with them.
    m_model->setActiveWorkspace(index);
    // Three intervals of one symbol. All three charts share symbol channel 1 and leave the
    // interval channel at 0.
    for (const QString &interval : {QStringLiteral("H1"), QStringLiteral("m5"), QStringLiteral("m15")})
        m_parts.charts->createChart(QStringLiteral("EUR/USD"), interval, 1, 0);
    // Tiled once all three are there, and saved straight afterwards so that the new folder does
    // not stay empty.
    m_parts.ui->actionTiled->trigger();
    m_autosaver->triggerSave();
}

// When the save fails, the present workspace stays active and saveBeforeLeaving() has already told
// the user.
void MainWindowWorkspaces::switchToWorkspace(const QString &filePath)
{
    if (saveBeforeLeaving())
        m_model->setActiveWorkspace(m_model->index(filePath));
}

// Serves every name in the workspace menu: the path is taken from the data of the action that sent
// the signal. Called directly, there is no sender and nothing happens.
void MainWindowWorkspaces::slotSetWorkspace()
{
    auto *action = qobject_cast<QAction *>(sender());
    const QString path = action ? action->data().toString() : QString();
    if (!path.isEmpty())
        switchToWorkspace(path);
}

// Saves into the named folder first and activates it afterwards. The reverse order would read the
// target folder and replace the very panes that are to be saved.
void MainWindowWorkspaces::saveWorkspaceAs(const QString &name)
{
    // The save would go over another window's documents before the activation could refuse.
    if (!m_model->mayTake(name))
        return;
    // Remembers whether the folder is made here. Only then may it be removed after a failed save;
    // one that existed before is the user's.
    const bool made = !m_model->workspaceExists(name);
    if (made && !m_model->createWorkspace(name).isValid()) {
        notCreated(name);
        return;
    }
    QString error;
    const SaveOutcome outcome = save(name, &error);
    if (outcome == SaveOutcome::Saved) {
        // The activation reads the documents back from the folder just written.
        m_model->setActiveWorkspace(name);
        return;
    }
    // A folder made for panes that never reached it would list as an empty workspace. It goes by
    // its exact path, and only while it is still there: one that went missing removes nothing.
    QString notRemoved;
    if (made && m_model->workspaceExists(name) && !m_model->removeWorkspace(name, &notRemoved))
        qWarning().noquote() << "The empty workspace folder was not removed:" << notRemoved;
    // The activation was skipped, so the former workspace is still the active one and is named as
    // such.
    if (outcome == SaveOutcome::Failed)
        showNotSaved(tr("The workspace \"%1\" could not be saved; \"%2\" stays open with its documents.")
                         .arg(name, m_model->activeWorkspaceName()),
                     error);
}

// As with every switch, the step is not taken when the open documents cannot be saved.
void MainWindowWorkspaces::selectNext()
{
    if (saveBeforeLeaving())
        m_model->activateNextWorkspace();
}

void MainWindowWorkspaces::selectPrevious()
{
    if (saveBeforeLeaving())
        m_model->activatePreviousWorkspace();
}

// Reads the active folder again without saving, which throws away the changes since the last save.
// If the folder cannot be read, readWorkspace() returns early and the panes stay.
void MainWindowWorkspaces::revert()
{
    readWorkspace(m_model->activeWorkspaceIndex());
}

// The outliner is brought up to date on the next turn of the event loop, so it does not matter
// whether the panes have been replaced when this signal arrives.
void MainWindowWorkspaces::onWorkspaceChanged(const QString &name)
{
    if (m_parts.charts && m_parts.charts->outliner())
        QTimer::singleShot(0, m_parts.charts, &MainWindowCharts::syncOutlinerChartNow);
    // The selector is optional, so a window without one only gets the new menu text.
    if (m_parts.selector)
        m_parts.selector->setText(name);
    m_parts.ui->actionWorkspaceRevert->setText(tr("Revert \"%1\"").arg(name));
}

// The menu is rebuilt each time it opens, so workspaces added, removed or renamed meanwhile show
// up without any other update.
void MainWindowWorkspaces::aboutToShowWorkspaceMenu()
{
    Ui::VantorelMainWindow *ui = m_parts.ui;
    QMenu *menu = ui->menuWorkspaces;
    for (QAction *action : menu->actions()) {
        // Only what was made for the menu itself is deleted. The commands shared with the form
        // have another parent and are added again below.
        if (action->parent() == menu)
            action->deleteLater();
    }
    menu->clear();
    menu->addAction(ui->actionWorkspacePrevious);
    menu->addAction(ui->actionWorkspaceNext);
    menu->addSeparator();
    for (const QString &name : m_model->workspaceNames()) {
        auto *action = new QAction(name, menu);
        action->setCheckable(true);
        // The path is stored and not the name, because slotSetWorkspace() passes it on to
        // switchToWorkspace().
        action->setData(m_model->workspacePath(name));
        action->setChecked(name == m_model->activeWorkspaceName());
        connect(action, &QAction::triggered, this, &MainWindowWorkspaces::slotSetWorkspace);
        menu->addAction(action);
    }
    menu->addSeparator();
    menu->addAction(ui->actionWorkspaceRevert);
    menu->addAction(ui->actionWorkspaceNew);
    menu->addAction(ui->actionManageWorkspaces);
    // Comes last, so that the accelerators are chosen with all the entries present.
    AutoAltKeyAccelerator::assignAccelerators(menu);
}

// ---- window settings ---------------------------------------------------------------------

void MainWindowWorkspaces::readSettings()
{
    Ui::VantorelMainWindow *ui = m_parts.ui;
    const IniEdit file(configFile());
    QSettings &config = *file.settings();
    // A layout Qt wrote is read back by Qt as it comes: each is checked first, and one that
    // cannot be used is said and left for the default.
    const auto usable = [this](StoredStateCheck::Kind kind, const QString &key, const QByteArray &state) {
        // An empty state means that nothing was stored yet, as at a first start, and is passed
        // over without a message.
        if (state.isEmpty())
            return false;
        const QString notice = StoredStateCheck::notice(
            kind, tr("\"%1\" of %2").arg(key, QDir::toNativeSeparators(configFile())), state);
        if (notice.isEmpty())
            return true;
        m_parts.window->tellRefused(notice);
        return false;
    };
    // Each group is named while it is applied: one whose applying ends the program is taken out
    // of config.ini at the next start, the rest of the file kept.
    RunningScriptRecord *record = m_parts.services.scripting.runningScripts;
    // The shared pointer keeps the group's name on record for as long as it lives, here while the
    // geometry is applied.
    std::shared_ptr<void> applying =
        RunningScriptRecord::reading(record, ConfigGroupSetAside::readName(configFile(), QStringLiteral("window")));
    const QByteArray geometry = config.value(QStringLiteral("window/geometry")).toByteArray();
    // True only when the geometry passed the check and Qt accepted it too. The loop at the end
    // uses the result to decide whether the stored value may stay.
    m_geometryRestored = usable(StoredStateCheck::Geometry, QStringLiteral("window\\geometry"), geometry)
                         && m_parts.window->restoreGeometry(geometry);
    // Released explicitly, because the assignment below would make the new entry before letting go
    // of the old one, and the two would overlap.
    applying.reset();
    applying =
        RunningScriptRecord::reading(record, ConfigGroupSetAside::readName(configFile(), QStringLiteral("widgets")));
    config.beginGroup(QStringLiteral("widgets"));
    // The second argument is the state for a file without the key: status bar, notifications and
    // markets on, tables and layout lock off.
    ui->actionStatusBar->setChecked(config.value(QStringLiteral("statusBar"), true).toBool());
    // The sound setting belongs to the application and not to this window, so it takes effect for
    // all windows.
    VantorelApplication::setSoundEnabled(config.value(QStringLiteral("notifications"), true).toBool());
    ui->actionTables->setChecked(config.value(QStringLiteral("tables"), false).toBool());
    ui->actionMarkets->setChecked(config.value(QStringLiteral("markets"), true).toBool());
    ui->actionLayoutLock->setChecked(config.value(QStringLiteral("layout/locked"), false).toBool());
    const QByteArray markets = config.value(QStringLiteral("splitters/markets")).toByteArray();
    // False when the window has no such splitter, when the stored state is refused, or when Qt
    // does not accept it.
    const bool marketsRestored = m_parts.marketsSplitter
                                 && usable(StoredStateCheck::Splitter, QStringLiteral("splitters\\markets"), markets)
                                 && m_parts.marketsSplitter->restoreState(markets);
    const QByteArray tables = config.value(QStringLiteral("splitters/tables")).toByteArray();
    const bool tablesRestored = m_parts.tablesSplitter
                                && usable(StoredStateCheck::Splitter, QStringLiteral("splitters\\tables"), tables)
                                && m_parts.tablesSplitter->restoreState(tables);
    config.endGroup();
    // What the file held and the window took as it was; a state refused is written anew.
    m_windowAsRead.clear();
    // Builds the baseline for writeSettings(). It holds the window's values after applying the
    // file, not the raw values read, so an untouched window compares as equal later.
    for (const auto &value : windowValues()) {
        const QString &key = value.first;
        // A key missing from the file gets no baseline and is therefore written when the window
        // closes.
        if (!config.contains(key))
            continue;
        if ((key == QLatin1String("window/geometry") && !m_geometryRestored)
            || (key == QLatin1String("widgets/splitters/markets") && !marketsRestored)
            || (key == QLatin1String("widgets/splitters/tables") && !tablesRestored))
            continue;
        m_windowAsRead.insert(key, value.second);
    }
}

// The single list of keys for both the baseline and the writing, so the two cannot drift apart. A
// new setting needs an entry here and a line in readSettings() that applies it.
QList<QPair<QString, QVariant>> MainWindowWorkspaces::windowValues() const
{
    Ui::VantorelMainWindow *ui = m_parts.ui;
    QList<QPair<QString, QVariant>> values{
        {QStringLiteral("window/geometry"), m_parts.window->saveGeometry()},
        {QStringLiteral("widgets/statusBar"), ui->actionStatusBar->isChecked()},
        {QStringLiteral("widgets/notifications"), VantorelApplication::soundEnabled()},
        {QStringLiteral("widgets/tables"), ui->actionTables->isChecked()},
        {QStringLiteral("widgets/markets"), ui->actionMarkets->isChecked()},
        {QStringLiteral("widgets/layout/locked"), ui->actionLayoutLock->isChecked()}};
    // A window without the splitter adds no entry, so a state already in the file is left as it
    // is.
    if (m_parts.marketsSplitter)
        values.append({QStringLiteral("widgets/splitters/markets"), m_parts.marketsSplitter->saveState()});
    if (m_parts.tablesSplitter)
        values.append({QStringLiteral("widgets/splitters/tables"), m_parts.tablesSplitter->saveState()});
    return values;
}

// Writes a value when it has no baseline or differs from it. If the status bar was on at the start
// and is off now, false is written; if nothing was touched, the key is skipped and an edit made in
// the file meanwhile survives.
FileWriteResult MainWindowWorkspaces::writeSettings()
{
    // Only the keys of the window change; the user's lines and the other groups stay.
    IniEdit file(configFile());
    QSettings &config = *file.settings();
    // Only what changed since the start read it: a key the user edited meanwhile stays his.
    for (const auto &value : windowValues()) {
        const auto read = m_windowAsRead.constFind(value.first);
        if (read == m_windowAsRead.cend() || read.value() != value.second)
            config.setValue(value.first, value.second);
    }
    // Without an active workspace the name stored earlier stays, so the next start can still look
    // for it.
    if (!m_model->activeWorkspaceName().isEmpty())
        config.setValue(QStringLiteral("workspace/last"), m_model->activeWorkspaceName());
    // The result also goes back to the caller, since a log line alone would not reach the user.
    const FileWriteResult written = file.commit();
    if (!written.ok)
        qWarning("The window settings were not saved: %s", qPrintable(written.reason));
    return written;
}

// True lets the window close, false keeps it open. When unattended, no question is asked:
// documents that cannot be saved go to the recovery folder and the close goes on. A failure to
// write the settings does not hold the window back; its reason is only passed out.
bool MainWindowWorkspaces::windowClosing(bool lastWindow, bool unattended, QString *settingsNotWritten)
{
    // A signal to end came while the question below is open: the close that asked goes on
    // as one nobody answers, and this one waits for it.
    if (m_closeQuestion) {
        // Ends the question that is open in the other call with an answer no button gives. That
        // call then keeps the documents for recovery and finishes the close, so this one returns
        // false.
        if (unattended)
            m_closeQuestion->done(UnattendedAnswer);
        return false;
    }
    // Repeats only when the user picks Retry; each other path leaves the loop or the method.
    for (;;) {
        const QString workspace = m_model->activeWorkspaceName();
        QString reason;
        SaveOutcome outcome = save(QString(), &reason);
        // No workspace is open: documents opened since are not dropped without a word.
        if (outcome == SaveOutcome::NoFolder && !m_parts.workspace->paneList().isEmpty())
            outcome = saveWithoutWorkspace(&reason);
        // Past this point the save has failed. What leaves here was saved, or had neither a
        // workspace nor documents.
        if (outcome != SaveOutcome::Failed)
            break;
        // Documents without a workspace are kept under the default name, because the recovery
        // needs one.
        const QString kept = workspace.isEmpty() ? defaultWorkspaceName() : workspace;
        if (unattended) {
            keepForRecovery(kept, reason);
            break;
        }
        // Waits for an answer in an event loop of its own, which is why a second call of this
        // method can arrive meanwhile.
        const int answer = askAfterFailedSave(workspace, reason, lastWindow);
        if (answer == QMessageBox::Retry)
            continue;
        if (answer == QMessageBox::Cancel)
            return false;
        // The answer given from the branch at the top. Closing without saving skips this, as the
        // user chose to lose the changes.
        if (answer == UnattendedAnswer)
            keepForRecovery(kept, reason);
        break;
    }
    // Reached only when the window really closes, so a cancelled close writes no settings.
    if (lastWindow) {
        const FileWriteResult written = writeSettings();
        if (settingsNotWritten && !written.ok)
            *settingsNotWritten = written.reason;
    }
    return true;
}

// Used at closing for documents opened while no workspace was active. Makes a folder under the
// first free default name and saves there, leaving the active workspace unset.
MainWindowWorkspaces::SaveOutcome MainWindowWorkspaces::saveWithoutWorkspace(QString *reason)
{
    // The folder may have been mended since the start (a file moved out of its way).
    if (!m_model->rootProblem().isEmpty())
        m_model->setRootPath(dataDir(QStringLiteral("workspaces")));
    // Still a problem after the root was set again: the documents cannot go into a workspace, and
    // the caller asks the user or keeps them for recovery.
    if (!m_model->rootProblem().isEmpty()) {
        *reason = tr("No workspace is open to save them into: %1").arg(m_model->rootProblem());
        return SaveOutcome::Failed;
    }
    // With "Default" present the first try is "Default (2)". A link whose target is gone counts as
    // taken, because no folder can be made in its place.
    QString name = defaultWorkspaceName();
    for (int n = 2; QFileInfo::exists(m_model->workspacePath(name)) || QFileInfo(m_model->workspacePath(name)).isSymLink();
         ++n)
        name = QStringLiteral("%1 (%2)").arg(defaultWorkspaceName(), QString::number(n));
    if (!m_model->createWorkspace(name).isValid()) {
        *reason = tr("No workspace is open to save them into, and none could be made: %1").arg(whyNotCreated(name));
        return SaveOutcome::Failed;
    }
    // Not made active: that would read it back into a window that is closing.
    if (save(name, reason) == SaveOutcome::Saved)
        return SaveOutcome::Saved;
    QString notRemoved;
    // Removes the folder after a failed save, so that pressing Retry several times does not leave
    // a row of empty workspaces behind.
    if (m_model->workspaceExists(name) && !m_model->removeWorkspace(name, &notRemoved))
        qWarning().noquote() << "The empty workspace folder was not removed:" << notRemoved;
    return SaveOutcome::Failed;
}

// Returns Retry, Cancel, Discard or UnattendedAnswer, and no other value, whatever way the box was
// closed.
int MainWindowWorkspaces::askAfterFailedSave(const QString &workspace, const QString &reason, bool lastWindow)
{
    // The time decides the wording: without a workspace everything in the documents is lost, after
    // a save only what came later, and otherwise the changes since the workspace was opened.
    const QDateTime lastSaved = m_autosaver->lastSaved();
    const QString lost = workspace.isEmpty() ? tr("its documents")
                         : lastSaved.isValid()
                             ? tr("the changes to its documents since it was saved at %1")
                                   .arg(QLocale().toString(lastSaved.toLocalTime(), QLocale::ShortFormat))
                             : tr("the changes to its documents since it was opened");
    QMessageBox box(QMessageBox::Warning, QCoreApplication::applicationName(),
                    workspace.isEmpty() ? tr("The documents of this window could not be saved.")
                                        : tr("The workspace \"%1\" could not be saved.").arg(workspace),
                    QMessageBox::NoButton, m_parts.window);
    box.setObjectName(QStringLiteral("closeNotSaved"));
    box.setInformativeText(tr("%1\n\n%2 without saving loses %3.")
                               .arg(reason, lastWindow ? tr("Quitting") : tr("Closing the window"), lost));
    box.addButton(QMessageBox::Retry);
    // This button has its own text and therefore no standard value, so further down it is
    // recognised by its pointer.
    QPushButton *discard = box.addButton(lastWindow ? tr("Quit Without Saving") : tr("Close Without Saving"),
                                         QMessageBox::DestructiveRole);
    discard->setObjectName(QStringLiteral("withoutSaving"));
    box.addButton(QMessageBox::Cancel);
    // Enter tries again and Escape cancels, so neither key can lose the documents by accident.
    box.setDefaultButton(QMessageBox::Retry);
    PlainMessageBox::keepPlain(&box);
    box.setEscapeButton(QMessageBox::Cancel);
    // Points to a box on the stack, so it may be set only while exec() runs and is cleared
    // straight afterwards. Its being set is also how windowClosing() knows that a question is
    // open.
    m_closeQuestion = &box;
    const int result = box.exec();
    m_closeQuestion = nullptr;
    // Tested before the buttons, because done() called from code ends the box without a click.
    if (result == UnattendedAnswer)
        return UnattendedAnswer;
    if (box.clickedButton() == discard)
        return QMessageBox::Discard;
    // Whatever is not Retry counts as Cancel, including a box closed without a button, so a
    // doubtful answer keeps the window open.
    const QMessageBox::StandardButton button = box.standardButton(box.clickedButton());
    return button == QMessageBox::Retry ? QMessageBox::Retry : QMessageBox::Cancel;
}

// Beside the "workspaces" folder and not inside it, so recovered documents do not show up as
// workspaces of their own.
QString MainWindowWorkspaces::recoveryRoot()
{
    return dataDir(QStringLiteral("recovery"));
}

// Passes saveInto() as the writer, so the panes are stored in the same form as in a workspace and
// openRecovered() can copy the files as they are.
QString MainWindowWorkspaces::keepForRecovery(const QString &workspace, const QString &reason)
{
    return RecoveryFolder::keep(recoveryRoot(), workspace, reason,
                                [this](const QString &folder, QString *error) { return saveInto(folder, error); },
                                unsavedCloseRecordPath());
}

QString MainWindowWorkspaces::unsavedCloseRecordPath()
{
    return dataDir() + QStringLiteral("/unsaved-close");
}

// Shows one box for each entry, none of them modal, so the program can be used while they are
// open.
void MainWindowWorkspaces::tellOfUnsavedClose(const QVector<UnsavedCloseRecord::Entry> &entries)
{
    for (const UnsavedCloseRecord::Entry &entry : entries) {
        auto *box = new QMessageBox(m_parts.window);
        box->setObjectName(QStringLiteral("unsavedClose"));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setIcon(QMessageBox::Warning);
        box->setWindowTitle(QCoreApplication::applicationName());
        box->setWindowModality(Qt::NonModal);
        // No folder means that the documents could not be kept either. There is nothing to open,
        // and the box has only an OK button.
        if (entry.folder.isEmpty()) {
            box->setText(tr("The last run was ended while the workspace \"%1\" could not be saved, and its changes "
                            "could not be kept elsewhere: the changes of the last run were not saved. The workspace "
                            "is as it was saved before.")
                             .arg(entry.workspace));
            box->setInformativeText(entry.reason);
            box->addButton(QMessageBox::Ok);
        } else {
            box->setText(tr("The last run was ended while the workspace \"%1\" could not be saved. What it showed "
                            "was kept in %2.")
                             .arg(entry.workspace, QDir::toNativeSeparators(entry.folder)));
            box->setInformativeText(tr("Open opens it as a new workspace; the folder stays where it is.\n\n%1")
                                        .arg(entry.reason));
            QPushButton *open = box->addButton(tr("Open"), QMessageBox::AcceptRole);
            open->setObjectName(QStringLiteral("openRecovered"));
            box->addButton(QMessageBox::Close);
            // Copied for the lambda, which runs long after the loop and its entry are gone.
            const QString workspace = entry.workspace;
            const QString folder = entry.folder;
            connect(open, &QPushButton::clicked, this,
                    [this, workspace, folder] { openRecovered(workspace, folder); });
        }
        PlainMessageBox::keepPlain(box);
        qWarning().noquote() << box->text() << box->informativeText();
        box->show();
    }
}

// Copies the kept documents into a new workspace and switches to it. The source folder is never
// changed, so a failed try can be repeated. True only when the new workspace has really become
// active.
bool MainWindowWorkspaces::openRecovered(const QString &workspace, const QString &folder)
{
    // "Trend" becomes "Trend (recovered)", and if that is taken "Trend (recovered) 2". A name that
    // cannot be a folder falls back to plain "Recovered".
    QString name = tr("%1 (recovered)").arg(workspace);
    if (!WorkspaceModel::isValidName(name))
        name = tr("Recovered");
    // The number is always put after this stem; adding it to the changing name would give "2 3" on
    // the third try.
    const QString stem = name;
    for (int n = 2; QFileInfo::exists(m_model->workspacePath(name)) || QFileInfo(m_model->workspacePath(name)).isSymLink(); ++n)
        name = QStringLiteral("%1 %2").arg(stem, QString::number(n));
    if (!m_model->createWorkspace(name).isValid()) {
        showNotSaved(tr("The kept workspace was not opened."), tr("Cannot create the workspace \"%1\": %2").arg(name, whyNotCreated(name)));
        return false;
    }
    // Only the documents and the screenshot: a "backup" of the recovery is no part of it.
    QStringList copied = WorkspaceFolder::paneNameFilters();
    copied.append(QStringLiteral("screenshot.png"));
    // In the loop below the copy stands before the && and so runs for each file, even after one
    // has failed.
    bool whole = true;
    for (const QString &file : QDir(folder).entryList(copied, QDir::Files, QDir::Name))
        whole = FileWriter::copy(folder + QLatin1Char('/') + file, m_model->workspacePath(name) + QLatin1Char('/') + file).ok
                && whole;
    // A partly copied workspace would pass for a complete one, so it is removed again.
    if (!whole) {
        QString notRemoved;
        m_model->removeWorkspace(name, &notRemoved);
        showNotSaved(tr("The kept workspace was not opened."),
                     tr("Not every file of %1 could be copied to the workspaces folder.")
                         .arg(QDir::toNativeSeparators(folder)));
        return false;
    }
    // Saves the open workspace first. If that fails, the switch does not happen and the return
    // below gives false, while the copied workspace stays in the list.
    switchToWorkspace(m_model->workspacePath(name));
    return m_model->activeWorkspaceName() == name;
}

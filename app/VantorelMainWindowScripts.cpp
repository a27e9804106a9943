// The main window's scripting: the Script pane's console, the Scripts menu and its runner, the
// custom studies menu, the script window, the library, the spreadsheet and the install commands.

#include "app/VantorelMainWindow.h"

#include "app/MainWindowCharts.h"
#include "app/MainWindowWorkspaces.h"
#include "app/VantorelApplication.h"
#include "app/VantorelMainWindowForm.h"
#include "chartwindow/QTAChartChart.h"
#include "log/Log.h"
#include "scripting/LibraryInstall.h"
#include "scripting/QJSEdit.h"
#include "scripting/LibraryWindow.h"
#include "scripting/QTASheetWidget.h"
#include "scripting/ScriptEditorMainWindow.h"
#include "scripting/ScriptEngine.h"
#include "scripting/ScriptEngineConsole.h"
#include "scripting/ScriptFiles.h"
#include "scripting/ScriptIndicatorDialog.h"
#include "scripting/ScriptIndicatorPlot.h"
#include "scripting/ScriptMenus.h"
#include "scripting/ScriptRunner.h"
#include "scripting/ScriptStudies.h"
#include "scripting/ScriptVantorelObject.h"
#include "scripting/Spreadsheet.h"
#include "shell/AutoAltKeyAccelerator.h"
#include "shell/Folders.h"
#include "studies/IndicatorAttributes.h"
#include "studies/TAFuncTreeModel.h"
#include "studies/TALib.h"

#include <QAction>
#include <QFileDialog>
#include <QLayout>
#include <QMenu>
#include <QTimer>

// Runs once, after the form exists: m_scriptPage must already have its layout, and the console
// takes m_session as it stands at this call. A second call would connect each action twice and
// append the function menus again.
void VantorelMainWindow::setupScripting()
{
    m_scriptConsole = new ScriptEngineConsole(m_scriptPage);
    m_scriptConsole->setSession(m_session);
    m_scriptConsole->setScriptsFolder(dataDir(QStringLiteral("scripts")));
    m_scriptPage->layout()->addWidget(m_scriptConsole);
    // Focus given to the page goes on to the editor, so the user can type as soon as the pane is
    // selected.
    m_scriptPage->setFocusProxy(m_scriptConsole->editor());
    connect(ui->actionRescan_Scripts_Folder, &QAction::triggered, this, &VantorelMainWindow::rescanScriptsFolder);
    // runScriptFromFile has two overloads; qOverload<>() picks the one without arguments, which
    // asks for a file.
    connect(ui->actionRun_Script, &QAction::triggered, this, qOverload<>(&VantorelMainWindow::runScriptFromFile));
    connect(ui->actionInstall_Script, &QAction::triggered, this, &VantorelMainWindow::installScript);
    connect(ui->actionCustomIndicatorInstall, &QAction::triggered, this, &VantorelMainWindow::installCustomIndicator);
    connect(ui->actionInstall_Template, &QAction::triggered, this, &VantorelMainWindow::installTemplate);
    connect(ui->actionInstallWatchlist, &QAction::triggered, this, &VantorelMainWindow::installWatchlist);
    connect(ui->actionNew_Script, &QAction::triggered, this, &VantorelMainWindow::newScript);
    connect(ui->actionLibrarian, &QAction::triggered, this, &VantorelMainWindow::showLibrarian);
    connect(ui->actionNew_Spreadsheet, &QAction::triggered, this, &VantorelMainWindow::newSpreadsheet);
    // The studies' files are scripts that run as they are read: once the window is up and
    // painted, so that one that freezes the program does it in a window the desktop can offer
    // to end, its status naming the study.
    whenPainted([this] { createScriptIndicatorsMenu(); });
    // This only appends to the Studies menu and clears nothing, so it belongs here and not in a
    // rescan.
    createTaLibFunctionMenus();
    rescanScriptsFolder();
}

// Rebuilds the Scripts menu from the folder's present contents, so it can be called again after
// each install. The fixed Run Script entry and its separator come first, then one action for each
// script, with its path as the action's data.
void VantorelMainWindow::rescanScriptsFolder()
{
    // clear() deletes the actions the menu owns, which are the script entries of the last scan.
    // actionRun_Script belongs to the form, so it survives and is added again.
    ui->menuScripts->clear();
    ui->menuScripts->addAction(ui->actionRun_Script);
    ui->menuScripts->addSeparator();
    const QVector<ScriptMenus::Entry> entries = ScriptMenus::scriptEntries(scriptPaths());
    for (const ScriptMenus::Entry &entry : entries) {
        QAction *action = ui->menuScripts->addAction(entry.text);
        action->setData(entry.path);
        connect(action, &QAction::triggered, this, &VantorelMainWindow::executeScriptAction);
    }
    AutoAltKeyAccelerator::assignAccelerators(ui->menuScripts);
}

// Serves every script entry of the menu: sender() tells which action fired, and its data holds the
// path. Called directly rather than by a signal, it finds no sender and does nothing.
void VantorelMainWindow::executeScriptAction()
{
    if (auto *action = qobject_cast<QAction *>(sender()))
        runScriptFromFile(action->data().toString());
}

void VantorelMainWindow::runScriptFromFile()
{
    runScriptFromFile(QString());
}

// Runs one script and reports its outcome. An empty name opens the file chooser first, and
// cancelling that ends the call without a message. The name is held by value, so it stays valid
// even if the menu it came from is rebuilt meanwhile.
void VantorelMainWindow::runScriptFromFile(QString fileName)
{
    if (fileName.isEmpty()) {
        fileName = QFileDialog::getOpenFileName(this, tr("Open JavaScript Document"), dataDir(QStringLiteral("scripts")),
                                                ScriptFiles::scriptFilter());
        if (fileName.isEmpty())
            return;
    }
    const ScriptRunner::Result result =
        ScriptRunner::run(fileName, m_session, ScriptEngine::ConsoleLimit, m_services.scripting.runningScripts);
    // With no file read there is no result line to show, so neither the log nor an alert gets
    // anything from here.
    if (!result.read)
        return;
    // A script that throws gives two alerts: the exception's text here, then the result line at
    // the end.
    if (!result.exception.isEmpty())
        alertMessage(result.exception);
    addLogText(result.line);
    // The log object is optional; addLogText has already taken the line either way. Only the level
    // differs between failure and success.
    if (m_log) {
        if (result.error)
            m_log->error(result.line);
        else
            m_log->info(result.line);
    }
    alertMessage(result.line);
}

// Reads the study files, which runs them, and appends an entry for each study found. Nothing is
// cleared here, so a caller that rebuilds the menu must empty it first, as installCustomIndicator
// does. The callback receives the path of a study so that the window can show which one is
// running.
void VantorelMainWindow::createScriptIndicatorsMenu()
{
    const QVector<ScriptMenus::Entry> entries =
        ScriptMenus::studyEntries(indicatorPaths(), ScriptEngine::LoadLimit, m_services.scripting.runningScripts,
                                  [this](const QString &path) { showRunningStudy(path); });
    for (const ScriptMenus::Entry &entry : entries) {
        QAction *action = ui->menuCustomStudies->addAction(entry.text);
        // An action has a single data slot, taken by the program, so the path travels as a dynamic
        // property. attachScriptIndicatorAction reads it back under the same name, "filename".
        action->setData(entry.program);
        action->setProperty("filename", entry.path);
        connect(action, &QAction::triggered, this, &VantorelMainWindow::attachScriptIndicatorAction);
    }
    // Built after the menu bar got its accelerators, and rebuilt after an install.
    AutoAltKeyAccelerator::assignAccelerators(ui->menuCustomStudies);
}

// Turns the two-level function model into submenus: top rows are groups, and their child rows are
// functions, with the function's name in column 0 and the menu text in column 1.
void VantorelMainWindow::createTaLibFunctionMenus()
{
    ui->menuIndicators->addSeparator();
    // Declared before the model that points to it, so it is destroyed after it. Both can go at the
    // end of the call because the actions keep copies of the strings.
    TALib taLib;
    TAFuncTreeModel model;
    model.setTALib(&taLib);
    for (int group = 0; group < model.rowCount(); ++group) {
        const QModelIndex groupIndex = model.index(group, 0);
        QMenu *menu = ui->menuIndicators->addMenu(groupIndex.data().toString());
        for (int row = 0; row < model.rowCount(groupIndex); ++row) {
            const QString function = model.index(row, 0, groupIndex).data().toString();
            auto *action = new QAction(model.index(row, 1, groupIndex).data().toString(), ui->menuIndicators);
            action->setData(function);
            menu->addAction(action);
            // m_charts is the connection's context, so the connection ends with that object and
            // the captured pointer is not used after it.
            connect(action, &QAction::triggered, m_charts,
                    [charts = m_charts, function] { charts->indicatorParameters(function); });
        }
    }
    // The group titles join the Studies entries, which keep the letters they have.
    AutoAltKeyAccelerator::assignAccelerators(ui->menuIndicators);
}

void VantorelMainWindow::attachScriptIndicatorAction()
{
    auto *action = qobject_cast<QAction *>(sender());
    if (!action)
        return;
    // An entry without a program opens no dialog.
    const QString program = action->data().toString();
    if (!program.isEmpty())
        scriptIndicatorParameters(program, action->property("filename").toString());
}

// Opens the study's parameter dialog; the study is attached only when the dialog's two-argument
// accepted signal brings the file and the chosen attributes. qOverload selects that signal among
// those of the same name.
void VantorelMainWindow::scriptIndicatorParameters(QString program, QString fileName)
{
    ScriptIndicatorDialog *dialog =
        ScriptStudies::openInsertDialog(program, fileName, this, m_services.scripting.runningScripts);
    connect(dialog, qOverload<QString, hvta::IndicatorAttributes *>(&ScriptIndicatorDialog::accepted), this,
            [this](const QString &file, hvta::IndicatorAttributes *attributes) { attachScriptIndicator(file, attributes); });
}

// Adds a study to the given chart, or to the active one when chart is null. Attributes without a
// parent are this method's to dispose of if nothing can be attached; attributes with a parent stay
// with that parent.
void VantorelMainWindow::attachScriptIndicator(QString fileName, hvta::IndicatorAttributes *attributes,
                                               QTAChartChart *chart)
{
    if (!chart && m_charts)
        chart = m_charts->activeChart();
    if (fileName.isEmpty() || !chart) {
        // A record nobody holds (the workspace reader's) would be lost; the dialog's goes with it.
        if (attributes && !attributes->parent())
            delete attributes;
        return;
    }
    // Created only once a chart is certain, so no study is left without a chart to take it.
    ScriptIndicatorPlot *study =
        ScriptStudies::create(fileName, attributes, m_session, m_services.scripting.runningScripts);
    // Overlay studies and the others enter the chart by different calls, and the study's own flags
    // decide which.
    if (study->flags() & IndicatorPlot::Overlay)
        chart->addOverlayIndicator(study);
    else
        chart->addIndicator(study);
}

void VantorelMainWindow::installScript()
{
    installScriptFile(this, dataDir(QStringLiteral("scripts")));
    rescanScriptsFolder();
}

void VantorelMainWindow::installCustomIndicator()
{
    installStudyFile(this, dataDir(QStringLiteral("indicators")));
    // The builder only appends, so without this clear each study would be listed twice after an
    // install. The study files are read again at once here, not after the next paint.
    ui->menuCustomStudies->clear();
    createScriptIndicatorsMenu();
}

// The template menu is rebuilt each time it opens, and the watch lists' chooser follows its
// folder: both offer the new file without more ado.
void VantorelMainWindow::installTemplate()
{
    installTemplateFile(this, dataDir(QStringLiteral("templates")));
}

void VantorelMainWindow::installWatchlist()
{
    installWatchlistFile(this, dataDir(QStringLiteral("watchlists")));
}

// The editor window gets no parent, so it is not a child of this window and is not destroyed along
// with it.
void VantorelMainWindow::newScript()
{
    auto *window = new ScriptEditorMainWindow(m_services.scripting);
    window->show();
    window->raise();
    window->activateWindow();
}

void VantorelMainWindow::showLibrarian()
{
    auto *library = new LibraryWindow([](const QString &folder) { return dataDir(folder); }, this);
    // Each call makes a new library window; this attribute frees it when closed instead of keeping
    // it until the main window goes.
    library->setAttribute(Qt::WA_DeleteOnClose);
    library->show();
    library->raise();
    library->activateWindow();
}

// Opens a parentless spreadsheet window and gives it its surroundings before it is shown: the
// scripts folder, the running scripts shared with the other script hosts, and the session,
// installed into its own script engine.
void VantorelMainWindow::newSpreadsheet()
{
    auto *sheet = new QTASheetWidget;
    // Both values are passed as functions, so the sheet can ask for the state and the folder at
    // the time it needs them. Without an application object the first answers false.
    sheet->setUnattendedClose(
        [] {
            VantorelApplication *app = VantorelApplication::instance();
            return app && app->closingUnattended();
        },
        [] { return MainWindowWorkspaces::recoveryRoot(); });
    sheet->setScriptsFolder(dataDir(QStringLiteral("scripts")));
    sheet->setRunningScripts(m_services.scripting.runningScripts);
    ScriptVantorelObject::install(sheet->spreadsheet()->engine(), m_session);
    sheet->show();
    sheet->raise();
    sheet->activateWindow();
}

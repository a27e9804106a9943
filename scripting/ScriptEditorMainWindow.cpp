/*
 * Hosts script consoles and indicator editors as subwindows of one MDI area; each menu action
 * builds a new widget from the shared services and hands it to addTab.
 */
#include "scripting/ScriptEditorMainWindow.h"

#include "scripting/ScriptEngineConsole.h"
#include "scripting/ScriptIndicatorEditor.h"
#include "ui_ScriptEditorMainWindow.h"

#include <QMdiSubWindow>

ScriptEditorMainWindow::ScriptEditorMainWindow(const ScriptingServices &services, QWidget *parent)
    : QMainWindow(parent), m_ui(new Ui::ScriptEditorMainWindow), m_services(services)
{
    // Must come first: it creates the menu bar used below and connects the on_..._triggered slots
    // by name, so renaming one silently disconnects its action.
    m_ui->setupUi(this);
    // Closing destroys the window, so it must be allocated with new.
    setAttribute(Qt::WA_DeleteOnClose);
    if (m_services.assignAccelerators)
        m_services.assignAccelerators(m_ui->menubar);
}

ScriptEditorMainWindow::~ScriptEditorMainWindow()
{
    delete m_ui;
}

QMdiSubWindow *ScriptEditorMainWindow::addTab(QWidget *widget)
{
    // The subwindow takes ownership of the widget.
    QMdiSubWindow *window = m_ui->mdiArea->addSubWindow(widget);
    window->setWindowIcon(QIcon());
    widget->showMaximized();
    return window;
}

void ScriptEditorMainWindow::on_actionNew_Script_triggered()
{
    auto *console = new ScriptEngineConsole;
    console->setSession(m_services.session);
    console->setScriptsFolder(m_services.folder(QStringLiteral("scripts")));
    addTab(console);
}

void ScriptEditorMainWindow::on_actionNew_Study_triggered()
{
    addTab(new ScriptIndicatorEditor(m_services));
}

void ScriptEditorMainWindow::on_actionClose_triggered()
{
    close();
}

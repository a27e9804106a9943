/*
 * Declares a Qt main window that holds its own copy of the services it is given and places each
 * widget in an MDI subwindow.
 */
#pragma once

#include "scripting/ScriptingServices.h"

#include <QMainWindow>

class QMdiSubWindow;

namespace Ui {
class ScriptEditorMainWindow;
}

// The script window: tabs of script consoles and study editors.
class ScriptEditorMainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit ScriptEditorMainWindow(const ScriptingServices &services, QWidget *parent = nullptr);
    ~ScriptEditorMainWindow() override;

    Ui::ScriptEditorMainWindow *form() const { return m_ui; }

public slots:
    // Qt's connectSlotsByName finds slots by this on_object_signal pattern, so a renamed slot
    // compiles but loses its link.
    void on_actionClose_triggered();
    void on_actionNew_Script_triggered();
    void on_actionNew_Study_triggered();

private:
    QMdiSubWindow *addTab(QWidget *widget);

    Ui::ScriptEditorMainWindow *m_ui;
    ScriptingServices m_services;
};

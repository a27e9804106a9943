#pragma once

#include "chart/ColorScheme.h"

#include <QString>

#include <functional>

class QBrokerConnect;
class QWidget;
class RunningScriptRecord;
class StudyChart;

// What the scripting windows need of the program around them; the application fills it. Every
// member may be empty (tests, tools) and the windows then do without.
struct ScriptingServices
{
    // The broker session the scripts see.
    QBrokerConnect *session = nullptr;
    // A folder of the user data folder ("scripts", "indicators", ...), created when missing.
    std::function<QString(const QString &subFolder)> dataDir;
    // A chart for the study editor, made with the given parent.
    std::function<StudyChart *(QWidget *parent)> makeChart;
    // The application's current colour scheme.
    std::function<ColorScheme()> colorScheme;
    // Gives the entries of a menu bar or menu unique Alt-key accelerators.
    std::function<void(QWidget *menu)> assignAccelerators;
    // Where the script file that runs now is kept, so that the next start can set aside one
    // that ended the program.
    RunningScriptRecord *runningScripts = nullptr;

    QString folder(const QString &subFolder) const { return dataDir ? dataDir(subFolder) : QString(); }
};

#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

class RunningScriptRecord;

// The entries of the main window's Scripts menu and of its custom studies menu, read from the
// user's script and indicator folders.
namespace ScriptMenus {

struct Entry {
    QString text;    // what the menu shows
    QString path;    // the file's absolute path
    QString program; // the study's text (study entries only)
};

// One entry per "*.js" file of each folder (files only, in name order ignoring case), named
// after the file without its extension.
QVector<Entry> scriptEntries(const QStringList &folders);
// One entry per readable "*.js" file of each folder, named by the study's own obj.name, read in
// an engine without program objects that stops a file running longer than timeLimit. The file
// that runs is named in runningScripts, when given, and handed to `running` just before it runs
// (and an empty name once none runs).
QVector<Entry> studyEntries(const QStringList &folders, int timeLimit, RunningScriptRecord *runningScripts = nullptr,
                            const std::function<void(const QString &)> &running = {});
// A file name with every ".<extension>" removed.
QString scriptText(const QString &fileName);

} // namespace ScriptMenus

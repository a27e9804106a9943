#include "scripting/ScriptMenus.h"

#include "scripting/RunningScriptRecord.h"
#include "scripting/ScriptEngine.h"
#include "scripting/ScriptFiles.h"

#include <QDir>
#include <QFileInfo>

#include <memory>

namespace ScriptMenus {

namespace {

QFileInfoList scriptFiles(const QString &folder)
{
    return QDir(folder).entryInfoList({QStringLiteral("*.js")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
}

} // namespace

QString scriptText(const QString &fileName)
{
    const QFileInfo info(fileName);
    QString text = info.fileName();
    const QString suffix = info.suffix();
    if (!suffix.isEmpty())
        text.remove(QLatin1Char('.') + suffix, Qt::CaseSensitive);
    return text;
}

QVector<Entry> scriptEntries(const QStringList &folders)
{
    QVector<Entry> entries;
    for (const QString &folder : folders) {
        const QFileInfoList files = scriptFiles(folder);
        for (const QFileInfo &file : files)
            entries.append({scriptText(file.fileName()), file.absoluteFilePath(), QString()});
    }
    return entries;
}

QVector<Entry> studyEntries(const QStringList &folders, int timeLimit, RunningScriptRecord *runningScripts)
{
    QVector<Entry> entries;
    // One engine for all the files: an engine a file is costly with many studies. Each file runs
    // in a function scope of its own (its top-level names, let and const too, stay its own), and
    // the global obj is cleared before it, so that no file sees a name another one left. The name
    // is read whatever the file throws after it made obj, as a file read alone would give it.
    auto engine = std::make_unique<ScriptEngine>(timeLimit);
    auto global = std::make_unique<QJSValue>(engine->globalObject());
    const QString obj = QStringLiteral("obj");
    QByteArray last;
    for (const QString &folder : folders) {
        const QFileInfoList files = scriptFiles(folder);
        for (const QFileInfo &file : files) {
            bool ok = false;
            const QString program = ScriptFiles::read(file.absoluteFilePath(), &ok);
            if (!ok)
                continue;
            last = RunningScriptRecord::nameOf(file.absoluteFilePath());
            const RunningScriptRecord::Scope running(runningScripts, last);
            global->setProperty(obj, QJSValue());
            global->deleteProperty(obj);
            const QJSValue name = engine->run(
                QStringLiteral("(function () { try {") + program
                    + QStringLiteral("\n} finally { return typeof obj === 'undefined' ? undefined : obj.name; } })()"),
                file.absoluteFilePath());
            entries.append({engine->wasInterrupted() ? QStringLiteral("undefined") : name.toString(),
                            file.absoluteFilePath(), program});
            // What the file left is collected while it is named: a collection that its objects
            // bring down is its doing, not the next file's.
            global->setProperty(obj, QJSValue());
            engine->collectGarbage();
        }
    }
    // The engine ends with what the files left in it (the last one's most of all) while the
    // last file is named: a crash there sets a file aside instead of ending every start.
    const RunningScriptRecord::Scope running(runningScripts, last);
    global.reset();
    engine.reset();
    return entries;
}

} // namespace ScriptMenus

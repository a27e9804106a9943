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

QVector<Entry> studyEntries(const QStringList &folders, int timeLimit, RunningScriptRecord *runningScripts,
                            const std::function<void(const QString &)> &running)
{
    QVector<Entry> entries;
    // One engine for the files: an engine a file is costly with many studies. Each file runs in
    // a function scope of its own (its top-level names, let and const too, stay its own), and
    // the global obj a file made is removed after it, so that no file sees a name another one
    // left. The name is read whatever the file throws after it made obj, as a file read alone
    // would give it. Nothing of a file's runs outside its own timed runs: the name is made text
    // within one, and obj is removed, not written, which runs no setter.
    auto engine = std::make_unique<ScriptEngine>(timeLimit);
    const QString obj = QStringLiteral("obj");
    QByteArray last;
    for (const QString &folder : folders) {
        const QFileInfoList files = scriptFiles(folder);
        for (const QFileInfo &file : files) {
            bool ok = false;
            const QString program = ScriptFiles::read(file.absoluteFilePath(), &ok);
            if (!ok)
                continue;
            if (!engine)
                engine = std::make_unique<ScriptEngine>(timeLimit);
            last = RunningScriptRecord::nameOf(file.absoluteFilePath());
            if (running)
                running(file.absoluteFilePath());
            const RunningScriptRecord::Scope named(runningScripts, last);
            const QJSValue name = engine->run(
                QStringLiteral("(function () { try {") + program
                    + QStringLiteral("\n} finally { return typeof obj === 'undefined' ? undefined : obj.name; } })()"),
                file.absoluteFilePath());
            bool stopped = engine->wasInterrupted();
            QString text = stopped ? QString() : engine->textOf(name, &stopped);
            entries.append({stopped ? QStringLiteral("undefined") : text, file.absoluteFilePath(), program});
            // What the file left is collected while it is named: a collection that its objects
            // bring down is its doing, not the next file's. A global obj that cannot be removed
            // (defined so) would reach the next file, and its setter with it: the next file gets
            // an engine of its own, and this one ends while this file is named.
            bool removed = false;
            engine->read([&] {
                QJSValue global = engine->globalObject();
                global.deleteProperty(obj);
                removed = !global.hasOwnProperty(obj);
            });
            if (removed)
                engine->collectGarbage();
            else
                engine.reset();
        }
    }
    // The engine ends with what the files left in it (the last one's most of all) while the
    // last file is named: a crash there sets a file aside instead of ending every start.
    {
        const RunningScriptRecord::Scope named(runningScripts, last);
        engine.reset();
    }
    if (running)
        running(QString());
    return entries;
}

} // namespace ScriptMenus

#include "scripting/ScriptMenus.h"

#include "scripting/ScriptEngine.h"
#include "scripting/ScriptFiles.h"

#include <QDir>
#include <QFileInfo>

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

QVector<Entry> studyEntries(const QStringList &folders, int timeLimit)
{
    QVector<Entry> entries;
    for (const QString &folder : folders) {
        const QFileInfoList files = scriptFiles(folder);
        for (const QFileInfo &file : files) {
            bool ok = false;
            const QString program = ScriptFiles::read(file.absoluteFilePath(), &ok);
            if (!ok)
                continue;
            ScriptEngine engine(timeLimit);
            engine.run(program);
            const QString name = engine.globalObject().property(QStringLiteral("obj")).property(QStringLiteral("name")).toString();
            entries.append({name, file.absoluteFilePath(), program});
        }
    }
    return entries;
}

} // namespace ScriptMenus

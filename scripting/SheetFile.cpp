#include "scripting/SheetFile.h"

#include "scripting/ScriptFiles.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace SheetFile {

Paths pathsFor(const QString &chosen)
{
    QString base = chosen;
    const QFileInfo info(chosen);
    const QString suffix = info.suffix();
    if (!suffix.isEmpty())
        base.chop(suffix.size() + 1);
    return {base + QStringLiteral(".tab"), base + QStringLiteral(".js")};
}

bool read(const QString &chosen, Content *content, QString *error)
{
    const Paths paths = pathsFor(chosen);
    qDebug() << "Reading" << paths.tab;
    qDebug() << "Reading" << paths.js;
    bool ok = false;
    const QString grid = ScriptFiles::read(paths.tab, &ok);
    if (!ok) {
        if (error)
            *error = QCoreApplication::translate("SheetFile", "Cannot read %1.").arg(QDir::toNativeSeparators(paths.tab));
        return false;
    }
    content->rows.clear();
    const QStringList lines = grid.split(QLatin1Char('\n'));
    for (const QString &line : lines)
        content->rows.append(line.split(QLatin1Char('\t')));
    content->script = ScriptFiles::read(paths.js, &content->hasScript);
    return true;
}

bool write(const QString &chosen, const QString &grid, const QString &script, QString *error)
{
    const Paths paths = pathsFor(chosen);
    qDebug() << "Saving" << paths.tab;
    qDebug() << "Saving" << paths.js;
    QString reason;
    if (!ScriptFiles::write(paths.tab, grid, false, &reason)) {
        if (error)
            *error = QCoreApplication::translate("SheetFile", "Cannot write %1: %2").arg(QDir::toNativeSeparators(paths.tab), reason);
        return false;
    }
    // Without a script the .js is left alone: a file of that name may be the user's own.
    if (!script.isEmpty() && !ScriptFiles::write(paths.js, script, false, &reason)) {
        if (error)
            *error = QCoreApplication::translate("SheetFile", "Cannot write %1: %2").arg(QDir::toNativeSeparators(paths.js), reason);
        return false;
    }
    return true;
}

QStringList filesReplacedBeside(const QString &chosen, bool withScript)
{
    const Paths paths = pathsFor(chosen);
    QStringList replaced;
    for (const QString &path : withScript ? QStringList{paths.tab, paths.js} : QStringList{paths.tab}) {
        const QFileInfo info(path);
        if (path != chosen && (info.exists() || info.isSymLink()))
            replaced << path;
    }
    return replaced;
}

QString filter()
{
    return QCoreApplication::translate("SheetFile", "Spreadsheet (*.tab *.js)");
}

} // namespace SheetFile

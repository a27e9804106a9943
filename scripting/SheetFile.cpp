#include "scripting/SheetFile.h"

#include "scripting/ScriptFiles.h"
#include "shell/ContainedFileRemoval.h"
#include "shell/FileWriter.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace SheetFile {

namespace {

const QByteArray kNoteHeader = "Vantorel spreadsheet save";

QString tr(const char *text)
{
    return QCoreApplication::translate("SheetFile", text);
}

// The note: its header, the sizes of the .tab and the .js, then both, as they are to be written.
QByteArray noteText(const QByteArray &tab, const QByteArray &js)
{
    return kNoteHeader + '\n' + QByteArray::number(tab.size()) + '\n' + QByteArray::number(js.size()) + '\n' + tab + js;
}

bool readNote(const QString &path, QByteArray *tab, QByteArray *js)
{
    QFile file(path);
    // A sheet is small; a note far past it is none of ours.
    if (!file.open(QIODevice::ReadOnly) || file.size() > 64 << 20)
        return false;
    const QByteArray data = file.readAll();
    QList<QByteArray> head;
    int at = 0;
    for (int i = 0; i < 3; ++i) {
        const int end = data.indexOf('\n', at);
        if (end < 0)
            return false;
        head.append(data.mid(at, end - at));
        at = end + 1;
    }
    bool tabOk = false;
    bool jsOk = false;
    const int tabSize = head.at(1).toInt(&tabOk);
    const int jsSize = head.at(2).toInt(&jsOk);
    if (head.at(0) != kNoteHeader || !tabOk || !jsOk || tabSize < 0 || jsSize < 0
        || qint64(at) + tabSize + jsSize != data.size())
        return false;
    *tab = data.mid(at, tabSize);
    *js = data.mid(at + tabSize, jsSize);
    return true;
}

// Finishes a save of the pair that a kill cut short; the words to tell, empty when there was none.
QString finishCutShortSave(const QString &chosen)
{
    const Paths paths = pathsFor(chosen);
    const QString folder = QFileInfo(paths.tab).absolutePath();
    // The writer's scratch files of the pair that a kill left.
    const QString note = notePath(chosen);
    for (const QString &path : {paths.tab, paths.js, note}) {
        const QString scratch = folder + QLatin1Char('/') + FileWriter::scratchName(QFileInfo(path).fileName());
        if (QFileInfo(scratch).isFile() && !QFileInfo(scratch).isSymLink())
            ContainedFileRemoval::removeFile(scratch, folder);
    }
    if (!QFileInfo::exists(note))
        return QString();
    const QString shownTab = QDir::toNativeSeparators(paths.tab);
    QByteArray tab;
    QByteArray js;
    if (!readNote(note, &tab, &js))
        return tr("The last save of %1 was cut short, and its note %2 cannot be read; the files are as that save "
                  "left them.")
            .arg(shownTab, QDir::toNativeSeparators(note));
    for (const auto &file : {qMakePair(paths.tab, tab), qMakePair(paths.js, js)}) {
        const FileWriteResult written = FileWriter::write(file.first, file.second);
        if (!written)
            return tr("The last save of %1 was cut short and could not be finished: %2. What it saved is kept in %3.")
                .arg(shownTab, written.reason, QDir::toNativeSeparators(note));
    }
    ContainedFileRemoval::removeFile(note, folder);
    return tr("The last save of %1 was cut short (the program ended between its two files) and has been finished: "
              "the sheet and its script are those of that save.")
        .arg(shownTab);
}

} // namespace

QString notePath(const QString &chosen)
{
    const Paths paths = pathsFor(chosen);
    const QFileInfo tab(paths.tab);
    return tab.absolutePath() + QStringLiteral("/.") + tab.completeBaseName() + QStringLiteral(".sheet-saving");
}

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
    const QString told = finishCutShortSave(chosen);
    QFile tab(paths.tab);
    if (!tab.open(QIODevice::ReadOnly)) {
        content->told = told;
        if (error)
            *error = QCoreApplication::translate("SheetFile", "Cannot read %1.").arg(QDir::toNativeSeparators(paths.tab));
        return false;
    }
    QFile js(paths.js);
    const bool hasScript = js.open(QIODevice::ReadOnly);
    const QByteArray script = hasScript ? js.readAll() : QByteArray();
    *content = parse(tab.readAll(), hasScript ? &script : nullptr);
    content->told = told;
    return true;
}

Content parse(const QByteArray &tab, const QByteArray *js)
{
    Content content;
    const QStringList lines = ScriptFiles::decode(tab).split(QLatin1Char('\n'));
    content.rows.reserve(lines.size());
    for (const QString &line : lines)
        content.rows.append(line.split(QLatin1Char('\t')));
    content.hasScript = js != nullptr;
    if (js)
        content.script = ScriptFiles::decode(*js);
    return content;
}

QByteArray tabBytes(const QString &grid)
{
    return ScriptFiles::encode(grid, false);
}

bool write(const QString &chosen, const QString &grid, const QString &script, QString *error)
{
    const Paths paths = pathsFor(chosen);
    qDebug() << "Saving" << paths.tab;
    qDebug() << "Saving" << paths.js;
    QString reason;
    // Both files together: a note of the pair first, so that a kill between them is finished by
    // the next read. A save cut short before is finished first, so that its note is not lost.
    const QString note = notePath(chosen);
    if (!script.isEmpty()) {
        finishCutShortSave(chosen);
        const FileWriteResult noted = FileWriter::write(note, noteText(tabBytes(grid), ScriptFiles::encode(script, false)));
        if (!noted) {
            if (error)
                *error = QCoreApplication::translate("SheetFile", "Cannot write %1: %2").arg(QDir::toNativeSeparators(paths.tab), noted.reason);
            return false;
        }
    }
    const auto dropNote = [&] {
        if (!script.isEmpty())
            ContainedFileRemoval::removeFile(note, QFileInfo(note).absolutePath());
    };
    if (!ScriptFiles::write(paths.tab, grid, false, &reason)) {
        dropNote();
        if (error)
            *error = QCoreApplication::translate("SheetFile", "Cannot write %1: %2").arg(QDir::toNativeSeparators(paths.tab), reason);
        return false;
    }
    // Without a script the .js is left alone: a file of that name may be the user's own.
    if (!script.isEmpty() && !ScriptFiles::write(paths.js, script, false, &reason)) {
        if (error)
            *error = QCoreApplication::translate("SheetFile", "Cannot write %1: %2").arg(QDir::toNativeSeparators(paths.js), reason);
        // The .tab is the new one already: the note stays, and the next read finishes the pair.
        return false;
    }
    dropNote();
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

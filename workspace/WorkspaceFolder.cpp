#include "workspace/WorkspaceFolder.h"

#include "shell/ContainedFileRemoval.h"
#include "shell/FileOperationHook.h"
#include "shell/FileWriter.h"
#include "shell/ImageFileWriter.h"
#include "shell/SettingsFileCheck.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QSettings>

#include <algorithm>
#include <cctype>

namespace WorkspaceFolder {

namespace {

const QString kScreenshot = QStringLiteral("screenshot.png");
const QString kStaging = QStringLiteral(".tmp");
const QString kBackup = QStringLiteral("backup");
const QString kJournal = QStringLiteral(".saving");
const QByteArray kJournalHeader = "Vantorel workspace save";

QString tr(const char *text)
{
    return QCoreApplication::translate("WorkspaceFolder", text);
}

bool fail(QString *error, const QString &reason)
{
    if (error)
        *error = reason;
    return false;
}

QStringList files(const QString &folder, const QStringList &filters = {})
{
    return QDir(folder).entryList(filters, QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
}

// Makes the folder (one of the workspace's own, inside it) exist and hold no files; its
// sub-folders are left alone. Each file goes by its exact path, checked to lie in the workspace.
bool emptyFolder(const QString &folder, const QString &workspace, QString *error)
{
    QDir dir(folder);
    if (!dir.exists() && !FileOperationHook::makeFolder(folder))
        return fail(error, tr("Cannot create the folder %1").arg(QDir::toNativeSeparators(folder)));
    for (const QString &name : files(folder)) {
        QString why;
        if (!ContainedFileRemoval::removeFile(dir.filePath(name), workspace, &why))
            return fail(error, tr("Cannot remove %1: %2").arg(QDir::toNativeSeparators(dir.filePath(name)), why));
    }
    return true;
}

// A pane file is sound when it is not empty and reads back as an INI file.
bool checkPaneFile(const QString &path, QString *error)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() == 0)
        return fail(error, tr("%1 was not written").arg(QDir::toNativeSeparators(path)));
    QSettings settings(path, QSettings::IniFormat);
    settings.allKeys();
    if (settings.status() != QSettings::NoError)
        return fail(error, tr("%1 cannot be read back").arg(QDir::toNativeSeparators(path)));
    return true;
}

bool moveFiles(const QString &from, const QString &to, const QStringList &names, const QString &workspace,
               QStringList *moved, QString *error)
{
    for (const QString &name : names) {
        const QString source = from + QLatin1Char('/') + name;
        const QString target = to + QLatin1Char('/') + name;
        if (!ContainedFileRemoval::rename(source, target, workspace))
            return fail(error, tr("Cannot move %1 to %2")
                                   .arg(QDir::toNativeSeparators(source), QDir::toNativeSeparators(target)));
        if (moved)
            moved->append(name);
    }
    return true;
}

// A file cut short ends inside its last line, as Qt ends every line it writes. The cut shows
// when the value there is one Qt writes in parentheses or quotes and it lacks its end; a cut
// elsewhere leaves a shorter file that reads as one.
bool endsInsideAValue(const QByteArray &data)
{
    if (data.isEmpty() || data.endsWith('\n') || data.endsWith('\r'))
        return false;
    const int start = std::max(data.lastIndexOf('\n'), data.lastIndexOf('\r')) + 1;
    const QByteArray line = data.mid(start).trimmed();
    const int equals = line.indexOf('=');
    // A comment, or a line without a key that the INI check judges.
    if (line.startsWith(';') || equals < 0)
        return false;
    const QByteArray value = line.mid(equals + 1).trimmed();
    // @ByteArray(...), @Variant(...), @Point(...), @Size(...), @Rect(...)
    if (value.startsWith('@') && !value.endsWith(')')) {
        int i = 1;
        while (i < value.size() && std::isalpha(uchar(value.at(i))))
            ++i;
        if (i > 1 && i < value.size() && value.at(i) == '(')
            return true;
    }
    int quotes = 0;
    for (int i = 0; i < value.size(); ++i) {
        if (value.at(i) == '\\')
            ++i;
        else if (value.at(i) == '"')
            ++quotes;
    }
    return quotes % 2 == 1;
}

} // namespace

QString unreadable(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QString();
    if (!info.isFile() || info.size() > SettingsFileCheck::maximumDocumentSize)
        return SettingsFileCheck::problem(path, SettingsFileCheck::maximumDocumentSize);
    QFile file(path);
    // Unbuffered: read whole at once, without a buffer of its own in between.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return tr("it cannot be opened (%1)").arg(file.errorString());
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return tr("it cannot be read (%1)").arg(file.errorString());
    return unreadableText(data, path);
}

QString unreadableText(const QByteArray &data, const QString &path)
{
    if (data.size() > SettingsFileCheck::maximumDocumentSize)
        return tr("it is larger than %1 MiB").arg(SettingsFileCheck::maximumDocumentSize / (1024 * 1024));
    if (data.contains('\0'))
        return tr("it holds binary data");
    if (endsInsideAValue(data))
        return tr("it ends in the middle of a value");
    if (data.count('\n') >= maximumDocumentLines)
        return tr("it has more than %1 lines, more than a document may have to open in time").arg(maximumDocumentLines);
    int keys = 0;
    const QString problem = SettingsFileCheck::problemOfFile(path, data, &keys);
    if (!problem.isEmpty())
        return problem;
    if (keys == 0)
        return tr("it is empty");
    return QString();
}

QString keepAsideIfUnreadable(const QString &path)
{
    SettingsFileCheck::dropByteOrderMark(path);
    const QString reason = unreadable(path);
    if (reason.isEmpty())
        return QString();
    const QString name = QFileInfo(path).fileName();
    const QString aside = SettingsFileCheck::keepAside(path);
    if (aside.isEmpty())
        return tr("%1 cannot be read (%2) and could not be moved aside").arg(name, reason);
    return tr("%1 cannot be read (%2); it was kept as %3").arg(name, reason, QFileInfo(aside).fileName());
}

QString suffix(Kind kind)
{
    switch (kind) {
    case Chart:
        return QStringLiteral("chart");
    case WatchList:
        return QStringLiteral("watchlist");
    case Ticket:
        return QStringLiteral("ticket");
    case NewsFeed:
        return QStringLiteral("feed");
    case KindCount:
        break;
    }
    return {};
}

QStringList paneNameFilters()
{
    QStringList filters;
    for (int kind = 0; kind < KindCount; ++kind)
        filters.append(QStringLiteral("*.") + suffix(Kind(kind)));
    return filters;
}

QString ordinalText(int ordinal)
{
    return QStringLiteral("%1").arg(ordinal, 3, 10, QLatin1Char('0'));
}

// Qt's smooth scaling of a large image hands its rows to the global thread pool and waits for
// them, for ever when no thread can be started (a process short of address space), and a save
// is no place to hang. Steps of at most a half, each drawn with smoothing, need no thread.
QImage screenshotImage(const QImage &area)
{
    if (area.isNull())
        return area;
    const QSize target = area.size().scaled(600, 450, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    const QImage::Format format = area.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    QImage image = area;
    do {
        const QSize next = image.width() > 2 * target.width() || image.height() > 2 * target.height()
                               ? QSize(qMax(target.width(), (image.width() + 1) / 2),
                                       qMax(target.height(), (image.height() + 1) / 2))
                               : target;
        QImage step(next, format);
        if (step.isNull())
            return step;
        step.fill(Qt::transparent);
        QPainter painter(&step);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(QPoint(0, 0), next), image);
        painter.end();
        image = step;
    } while (image.size() != target);
    return image;
}

// The new state, complete, in the staging folder, and checked before anything of the old state
// moves: every pane is there and reads back.
static bool stage(const QString &staging, const QString &folder, const QImage &screenshot,
                  const QVector<Pane> &panes, QString *error)
{
    // 1. The new state, complete, in the staging folder.
    if (!emptyFolder(staging, folder, error))
        return false;
    const QString stagedShot = staging + QLatin1Char('/') + kScreenshot;
    QString shotError;
    if (!screenshot.isNull() && !ImageFileWriter::write(screenshotImage(screenshot), stagedShot, "png", &shotError))
        return fail(error, shotError);
    int ordinal = 0;
    for (const Pane &pane : panes) {
        QString reason;
        if (!pane.write || !pane.write(staging, ordinalText(++ordinal), &reason))
            return fail(error, reason.isEmpty() ? tr("A %1 pane could not be written").arg(suffix(pane.kind))
                                                : reason);
    }

    // 2. Checked before anything of the old state moves: every pane is there and reads back.
    int counts[KindCount] = {};
    for (const Pane &pane : panes)
        ++counts[pane.kind];
    for (int kind = 0; kind < KindCount; ++kind) {
        const QStringList names = files(staging, {QStringLiteral("*.") + suffix(Kind(kind))});
        if (names.size() != counts[kind])
            return fail(error, tr("%1 of %2 %3 panes were written to %4")
                                   .arg(names.size())
                                   .arg(counts[kind])
                                   .arg(suffix(Kind(kind)), QDir::toNativeSeparators(staging)));
        for (const QString &name : names) {
            if (!checkPaneFile(staging + QLatin1Char('/') + name, error))
                return false;
        }
    }
    if (!screenshot.isNull() && QImageReader(stagedShot).size().isEmpty())
        return fail(error, tr("%1 cannot be read back").arg(QDir::toNativeSeparators(stagedShot)));
    return true;
}

namespace {

QString slash(const QString &folder, const QString &name)
{
    return folder + QLatin1Char('/') + name;
}

bool present(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// The journal of a save: the files of the state before (moved to "backup") and those of the new
// one (moved in from ".tmp"), one to a line.
struct Journal
{
    QStringList before;
    QStringList after;
};

QByteArray journalText(const Journal &journal)
{
    QByteArray text = kJournalHeader + '\n';
    for (const QString &name : journal.before)
        text += "before\t" + name.toUtf8() + '\n';
    for (const QString &name : journal.after)
        text += "after\t" + name.toUtf8() + '\n';
    return text + "end\n";
}

// False when the file is not a whole journal of this program.
bool readJournal(const QString &path, Journal *journal)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > 1 << 20)
        return false;
    const QList<QByteArray> lines = file.readAll().split('\n');
    if (lines.size() < 3 || lines.first() != kJournalHeader || lines.at(lines.size() - 2) != "end")
        return false;
    for (int i = 1; i < lines.size() - 2; ++i) {
        const int tab = lines.at(i).indexOf('\t');
        const QByteArray side = lines.at(i).left(tab);
        const QString name = QString::fromUtf8(lines.at(i).mid(tab + 1));
        // Only names of the folder itself.
        if (tab < 0 || name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String("..")
            || name == QLatin1String("."))
            return false;
        if (side == "before")
            journal->before.append(name);
        else if (side == "after")
            journal->after.append(name);
        else
            return false;
    }
    return true;
}

// The renames of a save made lasting before its journal goes.
void syncFolders(const QString &folder)
{
    for (const QString &path : {folder, slash(folder, kBackup), slash(folder, kStaging)}) {
        if (QFileInfo(path).isDir())
            FileOperationHook::syncFolder(path);
    }
}

bool moveOne(const QString &from, const QString &to, const QString &workspace, QStringList *failed)
{
    QString why;
    if (ContainedFileRemoval::rename(from, to, workspace, &why))
        return true;
    failed->append(why);
    return false;
}

} // namespace

void removeScratchFiles(const QString &folder)
{
    for (const QString &path : {folder, slash(folder, kBackup), slash(folder, kStaging)}) {
        if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink())
            FileWriter::removeScratchFiles(path);
    }
}

QString journalName()
{
    return kJournal;
}

CutShortSave completeCutShortSave(const QString &path, QString *told)
{
    if (told)
        told->clear();
    const QString folder = QFileInfo(path).absoluteFilePath();
    if (path.isEmpty() || !QFileInfo(folder).isDir())
        return CutShortSave::None;
    removeScratchFiles(folder);
    const QString journalPath = slash(folder, kJournal);
    if (!present(journalPath))
        return CutShortSave::None;
    const QString backup = slash(folder, kBackup);
    const QString staging = slash(folder, kStaging);
    const QString shownFolder = QDir::toNativeSeparators(folder);
    Journal journal;
    if (!readJournal(journalPath, &journal)) {
        if (told)
            *told = tr("its last save was cut short, and the note of that save (%1) cannot be read: nothing was "
                       "moved; the files of the save before are in %2 and those of the cut save in %3")
                        .arg(kJournal, QDir::toNativeSeparators(backup), QDir::toNativeSeparators(staging));
        return CutShortSave::Stuck;
    }
    const auto isNew = [&](const QString &name) { return journal.after.contains(name); };
    const auto isOld = [&](const QString &name) { return journal.before.contains(name); };
    // A name of the new state in the folder is the new file once the old one of that name is in
    // "backup" (or there was none) and ".tmp" no longer has it.
    const auto newInFolder = [&](const QString &name) {
        return present(slash(folder, name)) && !present(slash(staging, name))
               && (!isOld(name) || present(slash(backup, name)));
    };
    bool whole = true;
    for (const QString &name : qAsConst(journal.after))
        whole = whole && (present(slash(staging, name)) || newInFolder(name));

    QStringList failed;
    CutShortSave outcome;
    if (whole) {
        // Finished: the old files still in the folder to "backup", the new ones still staged in.
        for (const QString &name : qAsConst(journal.before)) {
            const bool stillOld = present(slash(folder, name)) && (!isNew(name) || present(slash(staging, name)));
            if (stillOld && !present(slash(backup, name)))
                moveOne(slash(folder, name), slash(backup, name), folder, &failed);
        }
        for (const QString &name : qAsConst(journal.after)) {
            if (present(slash(staging, name)))
                moveOne(slash(staging, name), slash(folder, name), folder, &failed);
        }
        outcome = CutShortSave::Finished;
    } else {
        // Undone: the new files that came in back to ".tmp", the old ones back from "backup".
        for (const QString &name : qAsConst(journal.after)) {
            if (newInFolder(name))
                moveOne(slash(folder, name), slash(staging, name), folder, &failed);
        }
        for (const QString &name : qAsConst(journal.before)) {
            if (present(slash(backup, name)) && !present(slash(folder, name)))
                moveOne(slash(backup, name), slash(folder, name), folder, &failed);
        }
        outcome = CutShortSave::Undone;
    }
    if (!failed.isEmpty()) {
        if (told)
            *told = tr("its last save was cut short and could not be %1 (%2): nothing was removed; the files of the "
                       "save before are in %3 and those of the cut save in %4")
                        .arg(outcome == CutShortSave::Finished ? tr("finished") : tr("undone"), failed.first(),
                             QDir::toNativeSeparators(backup), QDir::toNativeSeparators(staging));
        return CutShortSave::Stuck;
    }
    syncFolders(folder);
    QString why;
    if (!ContainedFileRemoval::removeFile(journalPath, folder, &why)) {
        if (told)
            *told = tr("its last save was cut short; its files were put right, but the note of that save cannot "
                       "be removed: %1").arg(why);
        return CutShortSave::Stuck;
    }
    if (outcome == CutShortSave::Finished && QDir(staging).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        FileOperationHook::removeEmptyFolder(staging);
    if (told)
        *told = outcome == CutShortSave::Finished
                    ? tr("its last save was cut short (the program ended during it) and has been finished: its "
                         "documents are those of that save, and the save before it is in %1")
                          .arg(QDir::toNativeSeparators(backup))
                    : tr("its last save was cut short (the program ended during it) before its new files were "
                         "whole, and has been undone: its documents are those of the save before, in %1")
                          .arg(shownFolder);
    return outcome;
}

bool save(const QString &path, const QImage &screenshot, const QVector<Pane> &panes, QString *error)
{
    const QFileInfo target(path);
    // Every file of the save is removed or moved by its exact path inside this folder.
    const QString folder = path.isEmpty() ? QString() : target.absoluteFilePath();
    if (folder.isEmpty() || !target.isDir())
        return fail(error, tr("The workspace folder %1 does not exist").arg(QDir::toNativeSeparators(folder)));

    // A save cut short before, not yet put right by an open: ".tmp" or "backup" may hold the only
    // copy of a document, so neither is emptied before it is.
    QString cutShort;
    if (completeCutShortSave(folder, &cutShort) == CutShortSave::Stuck)
        return fail(error, tr("The workspace %1: %2").arg(QDir::toNativeSeparators(folder), cutShort));
    if (!cutShort.isEmpty())
        qWarning().noquote() << "Workspace" << folder << cutShort;

    // 1. and 2. in the staging folder; a failure takes the staging folder away again, so that no
    // empty ".tmp" is left in the workspace.
    const QString staging = slash(folder, kStaging);
    if (!stage(staging, folder, screenshot, panes, error)) {
        QString ignored;
        if (emptyFolder(staging, folder, &ignored))
            FileOperationHook::removeEmptyFolder(staging);
        return false;
    }

    // 3. The old state into "backup", the new one in, under a journal that names both: a kill
    // between the moves is finished or undone by the next open. A move that fails puts back
    // what moved.
    const QString backup = slash(folder, kBackup);
    if (!emptyFolder(backup, folder, error))
        return false;
    Journal journal;
    journal.before = files(folder, paneNameFilters());
    if (QFileInfo(slash(folder, kScreenshot)).isFile())
        journal.before.append(kScreenshot);
    journal.after = files(staging);
    const QString journalPath = slash(folder, kJournal);
    const FileWriteResult noted = FileWriter::write(journalPath, journalText(journal));
    if (!noted)
        return fail(error, tr("The note of the save cannot be written: %1").arg(noted.reason));
    const auto dropJournal = [&] { ContainedFileRemoval::removeFile(journalPath, folder); };
    QStringList moved;
    // The journal goes only once everything is back: otherwise the next open puts it right.
    if (!moveFiles(folder, backup, journal.before, folder, &moved, error)) {
        if (moveFiles(backup, folder, moved, folder, nullptr, nullptr))
            dropJournal();
        return false;
    }
    QStringList movedIn;
    if (!moveFiles(staging, folder, journal.after, folder, &movedIn, error)) {
        bool back = true;
        for (const QString &name : qAsConst(movedIn))
            back = ContainedFileRemoval::rename(slash(folder, name), slash(staging, name), folder) && back;
        if (back && moveFiles(backup, folder, moved, folder, nullptr, nullptr))
            dropJournal();
        return false;
    }
    syncFolders(folder);
    dropJournal();
    FileOperationHook::removeEmptyFolder(staging);
    return true;
}

bool keepBackupAside(const QString &folder, QString *error)
{
    const QString backup = folder + QLatin1Char('/') + kBackup;
    const QFileInfo info(backup);
    if (!info.isDir() || info.isSymLink() || QDir(backup).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        return true;
    const QString stem = backup + QStringLiteral("-kept-")
                         + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString aside = stem;
    for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
        aside = stem + QLatin1Char('-') + QString::number(n);
    return ContainedFileRemoval::rename(backup, aside, folder, error);
}

QVector<PaneFile> paneFiles(const QString &folder)
{
    QVector<PaneFile> result;
    for (int kind = 0; kind < KindCount; ++kind) {
        for (const QString &name : files(folder, {QStringLiteral("*.") + suffix(Kind(kind))}))
            result.append({Kind(kind), folder + QLatin1Char('/') + name});
    }
    return result;
}

} // namespace WorkspaceFolder

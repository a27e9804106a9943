#include "shell/RecoverableRemoval.h"

#include "shell/CheckedMove.h"
#include "shell/ContainedFileRemoval.h"
#include "shell/Folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

namespace {

// Names of the deleted folder's entries: one folder per removal, named by its time.
const QString stampFormat = QStringLiteral("yyyyMMdd-HHmmss-zzz");

bool useTrash = true;

bool fail(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return false;
}

bool exists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// The user's trash of the freedesktop.org specification: "files" holds what was removed, "info"
// a note of where it came from. Qt's own QFile::moveToTrash (5.15) can take the working folder
// for the trash, so the few steps are done here. The note is made first and claims the name;
// the move is a CheckedMove, so a trash on another disk gets a whole copy or nothing, and the
// note goes again when the move does not happen. False with the reason when it is not in the
// trash.
bool moveToTrash(const QString &original, const QString &folder, RecoverableRemoval::Removed *removed, QString *why)
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty() || !QDir::isAbsolutePath(data)) {
        *why = RecoverableRemoval::tr("there is no trash");
        return false;
    }
    const QString trash = data + QStringLiteral("/Trash");
    const QString files = trash + QStringLiteral("/files");
    const QString info = trash + QStringLiteral("/info");
    if (!QDir().mkpath(files) || !QDir().mkpath(info)) {
        *why = RecoverableRemoval::tr("the trash %1 cannot be made").arg(shown(trash));
        return false;
    }
    QFile::setPermissions(trash, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QFileInfo source(original);
    const QString base = source.fileName();
    for (int n = 1; n < 10000; ++n) {
        const QString name = n == 1 ? base : QStringLiteral("%1.%2").arg(base, QString::number(n));
        // The note's name is claimed by an exclusive create, and only when no file has it; its
        // text is then put in by the writer.
        QFile note(QStringLiteral("%1/%2.trashinfo").arg(info, name));
        if (exists(files + QLatin1Char('/') + name) || !note.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            continue;
        note.close();
        const QByteArray text = "[Trash Info]\nPath=" + QUrl::toPercentEncoding(source.absoluteFilePath(), "/")
                                + "\nDeletionDate="
                                + QDateTime::currentDateTime().toString(Qt::ISODate).toUtf8() + "\n";
        const FileWriteResult written = CheckedMove::write(note.fileName(), text);
        if (!written.ok) {
            note.remove();
            *why = written.reason;
            return false;
        }
        const QString target = files + QLatin1Char('/') + name;
        const CheckedMove::Result moved = CheckedMove::move(original, folder, target, files);
        if (moved.outcome == CheckedMove::NotMoved) {
            note.remove();
            *why = moved.reason;
            return false;
        }
        removed->keptAt = target;
        removed->trashInfo = note.fileName();
        removed->inTrash = true;
        if (moved.outcome == CheckedMove::OriginalLeft)
            removed->leftBehind = moved.reason;
        return true;
    }
    *why = RecoverableRemoval::tr("the trash has no free name for it");
    return false;
}

// A folder of its own in the profile's deleted folder, named by the time.
bool moveToDeleted(const QString &original, const QString &folder, RecoverableRemoval::Removed *removed, QString *why)
{
    const QString deleted = RecoverableRemoval::deletedFolder();
    const QString stamp = QDateTime::currentDateTime().toString(stampFormat);
    QString holder = QStringLiteral("%1/%2").arg(deleted, stamp);
    for (int n = 2; exists(holder); ++n)
        holder = QStringLiteral("%1/%2-%3").arg(deleted, stamp, QString::number(n));
    if (!QDir().mkpath(holder)) {
        *why = RecoverableRemoval::tr("%1 cannot be made").arg(shown(holder));
        return false;
    }
    const QString target = QStringLiteral("%1/%2").arg(holder, QFileInfo(original).fileName());
    const CheckedMove::Result moved = CheckedMove::move(original, folder, target, deleted);
    if (moved.outcome == CheckedMove::NotMoved) {
        QDir(deleted).rmdir(QFileInfo(holder).fileName());
        *why = moved.reason;
        return false;
    }
    removed->keptAt = target;
    removed->trashInfo.clear();
    removed->inTrash = false;
    if (moved.outcome == CheckedMove::OriginalLeft)
        removed->leftBehind = moved.reason;
    return true;
}

} // namespace

void RecoverableRemoval::setTrashEnabled(bool enabled)
{
    useTrash = enabled;
}

bool RecoverableRemoval::trashEnabled()
{
    return useTrash;
}

QString RecoverableRemoval::deletedFolder()
{
    return dataDir(QStringLiteral("deleted"));
}

RecoverableRemoval::Removed RecoverableRemoval::remove(const QString &path, const QString &folder, QString *error)
{
    const QString why = ContainedFileRemoval::refusal(path, folder);
    if (!why.isEmpty()) {
        fail(error, why);
        return {};
    }
    const QString original = QDir::cleanPath(path);
    if (!exists(original)) {
        fail(error, tr("\"%1\" does not exist").arg(QDir::toNativeSeparators(original)));
        return {};
    }
    Removed removed;
    removed.original = original;
    QString notTrashed;
    if (useTrash) {
        if (moveToTrash(original, folder, &removed, &notTrashed))
            return removed;
        removed.notTrashed = notTrashed;
    }
    QString notDeleted;
    if (moveToDeleted(original, folder, &removed, &notDeleted))
        return removed;
    const QString deleted = shown(deletedFolder());
    if (useTrash)
        fail(error, tr("it stays where it was: the trash could not take it (%1), nor could %2 (%3)")
                        .arg(notTrashed, deleted, notDeleted));
    else
        fail(error, tr("it stays where it was: there is no trash, and %1 could not take it (%2)").arg(deleted, notDeleted));
    return {};
}

bool RecoverableRemoval::undo(const Removed &removed, QString *error)
{
    if (!removed.isValid())
        return fail(error, tr("nothing was removed"));
    const QString name = QDir::toNativeSeparators(removed.original);
    if (!exists(removed.keptAt))
        return fail(error, tr("\"%1\" is no longer in %2").arg(QFileInfo(removed.original).fileName(),
                                                                QDir::toNativeSeparators(removed.keptAt)));
    if (exists(removed.original))
        return fail(error, tr("%1 exists again; it is left as it is").arg(name));
    if (!QFileInfo(QFileInfo(removed.original).absolutePath()).isDir())
        return fail(error, tr("the folder of %1 is gone").arg(name));
    // Where it is kept, for the words and as the folder it must stay in.
    const QString keptFolder = removed.inTrash ? QFileInfo(removed.keptAt).absolutePath() : deletedFolder();
    const QString where = removed.inTrash ? tr("the trash") : shown(QFileInfo(removed.keptAt).absolutePath());
    const CheckedMove::Result moved =
        CheckedMove::move(removed.keptAt, keptFolder, removed.original, QFileInfo(removed.original).absolutePath());
    if (moved.outcome == CheckedMove::NotMoved)
        return fail(error, tr("%1; it is still in %2").arg(moved.reason, where));
    // It is whole in its place: only now does what kept it go. Some of it left where it was
    // kept stays there with its note.
    if (moved.outcome == CheckedMove::OriginalLeft)
        return true;
    if (removed.inTrash) {
        if (!removed.trashInfo.isEmpty())
            ContainedFileRemoval::removeFile(removed.trashInfo, QFileInfo(removed.trashInfo).absolutePath());
    } else {
        // Its folder in the deleted folder held only it.
        const QFileInfo holder(QFileInfo(removed.keptAt).absolutePath());
        QDir(holder.absolutePath()).rmdir(holder.fileName());
    }
    return true;
}

QString RecoverableRemoval::describe(const Removed &removed)
{
    const QString name = QFileInfo(removed.original).fileName();
    QString words;
    if (removed.inTrash) {
        words = tr("\"%1\" was moved to the trash.").arg(name);
    } else {
        words = tr("\"%1\" was moved to %2, where it is kept for %3 days.")
                    .arg(name, shown(QFileInfo(removed.keptAt).absolutePath()), QString::number(keptDays));
        if (!removed.notTrashed.isEmpty())
            words += QLatin1Char(' ') + tr("The trash could not take it: %1.").arg(removed.notTrashed);
    }
    if (!removed.leftBehind.isEmpty())
        words += QLatin1Char(' ') + tr("But %1.").arg(removed.leftBehind);
    return words;
}

void RecoverableRemoval::pruneDeleted(const QDateTime &now)
{
    const QString deleted = deletedFolder();
    const QDateTime limit = now.addDays(-keptDays);
    for (const QString &entry : QDir(deleted).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // Only the folders a removal made, by the time in their name; anything else is left.
        const QDateTime made = QDateTime::fromString(entry.left(stampFormat.size()), stampFormat);
        if (made.isValid() && made < limit)
            ContainedFileRemoval::removeFolder(QStringLiteral("%1/%2").arg(deleted, entry), deleted);
    }
}

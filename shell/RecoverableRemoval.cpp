#include "shell/RecoverableRemoval.h"

#include "shell/ContainedFileRemoval.h"
#include "shell/Folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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
    if (useTrash) {
        QString inTrash;
        if (QFile::moveToTrash(original, &inTrash) && !inTrash.isEmpty()) {
            removed.keptAt = inTrash;
            removed.inTrash = true;
            // The freedesktop trash keeps its note beside "files", in "info".
            const QFileInfo kept(inTrash);
            const QString info = QStringLiteral("%1/info/%2.trashinfo")
                                     .arg(QFileInfo(kept.absolutePath()).absolutePath(), kept.fileName());
            if (QFileInfo::exists(info))
                removed.trashInfo = info;
            return removed;
        }
    }
    // No trash here: a folder of its own in the profile's deleted folder, by the time.
    const QString deleted = deletedFolder();
    const QString stamp = QDateTime::currentDateTime().toString(stampFormat);
    QString holder = QStringLiteral("%1/%2").arg(deleted, stamp);
    for (int n = 2; exists(holder); ++n)
        holder = QStringLiteral("%1/%2-%3").arg(deleted, stamp, QString::number(n));
    if (!QDir().mkpath(holder)) {
        fail(error, tr("there is no trash, and %1 cannot be made").arg(QDir::toNativeSeparators(holder)));
        return {};
    }
    const QString target = QStringLiteral("%1/%2").arg(holder, QFileInfo(original).fileName());
    if (!QDir().rename(original, target)) {
        QDir(deleted).rmdir(QFileInfo(holder).fileName());
        fail(error, tr("there is no trash, and \"%1\" cannot be moved to %2")
                        .arg(QDir::toNativeSeparators(original), QDir::toNativeSeparators(holder)));
        return {};
    }
    removed.keptAt = target;
    return removed;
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
    if (!QDir().rename(removed.keptAt, removed.original))
        return fail(error, tr("%1 cannot be moved back from %2").arg(name, QDir::toNativeSeparators(removed.keptAt)));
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
    if (removed.inTrash)
        return tr("\"%1\" was moved to the trash.").arg(name);
    return tr("\"%1\" was moved to %2, where it is kept for %3 days.")
        .arg(name, QDir::toNativeSeparators(QFileInfo(removed.keptAt).absolutePath()), QString::number(keptDays));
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

#include "shell/RecoverableRemoval.h"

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

// The user's trash of the freedesktop.org specification: "files" holds what was removed, "info"
// a note of where it came from. Qt's own QFile::moveToTrash (5.15) can take the working folder
// for the trash, so the few steps are done here. Only by a rename on the same file system:
// anything else is no trash for this file, and the deleted folder takes it.
bool moveToTrash(const QString &original, RecoverableRemoval::Removed *removed)
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty() || !QDir::isAbsolutePath(data))
        return false;
    const QString trash = data + QStringLiteral("/Trash");
    const QString files = trash + QStringLiteral("/files");
    const QString info = trash + QStringLiteral("/info");
    if (!QDir().mkpath(files) || !QDir().mkpath(info))
        return false;
    QFile::setPermissions(trash, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QFileInfo source(original);
    const QString base = source.fileName();
    for (int n = 1; n < 10000; ++n) {
        const QString name = n == 1 ? base : QStringLiteral("%1.%2").arg(base, QString::number(n));
        // The note is made first, and only when no other has that name: it claims the name.
        QFile note(QStringLiteral("%1/%2.trashinfo").arg(info, name));
        if (exists(files + QLatin1Char('/') + name) || !note.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            continue;
        const QByteArray text = "[Trash Info]\nPath=" + QUrl::toPercentEncoding(source.absoluteFilePath(), "/")
                                + "\nDeletionDate="
                                + QDateTime::currentDateTime().toString(Qt::ISODate).toUtf8() + "\n";
        const bool written = note.write(text) == text.size() && note.flush();
        note.close();
        const QString target = files + QLatin1Char('/') + name;
        if (!written || !QDir().rename(original, target)) {
            note.remove();
            return false;
        }
        removed->keptAt = target;
        removed->trashInfo = note.fileName();
        removed->inTrash = true;
        return true;
    }
    return false;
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
    if (useTrash && moveToTrash(original, &removed))
        return removed;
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

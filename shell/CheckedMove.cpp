#include "shell/CheckedMove.h"

#include "shell/ContainedFileRemoval.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// The test's second file system: its root, the room it was given and what lay in it then.
struct OtherFileSystem
{
    QString root;
    qint64 room = -1;
    qint64 sizeThen = 0;
};
OtherFileSystem otherFileSystem;

bool isUnder(const QString &path, const QString &root)
{
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    return clean == root || clean.startsWith(root + QLatin1Char('/'));
}

qint64 sizeUnder(const QString &root)
{
    qint64 size = 0;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        size += it.fileInfo().size();
    }
    return size;
}

// Whether a rename between the two is across file systems by the test's word.
bool acrossForTest(const QString &from, const QString &to)
{
    if (otherFileSystem.root.isEmpty())
        return false;
    return isUnder(from, otherFileSystem.root) != isUnder(to, otherFileSystem.root);
}

// Whether `bytes` more fit at `path` by the test's word.
bool fitsForTest(const QString &path, qint64 bytes)
{
    if (otherFileSystem.root.isEmpty() || otherFileSystem.room < 0 || !isUnder(path, otherFileSystem.root))
        return true;
    const qint64 used = sizeUnder(otherFileSystem.root) - otherFileSystem.sizeThen;
    return used + bytes <= otherFileSystem.room;
}

bool exists(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

CheckedMove::Result notMoved(const QString &reason)
{
    CheckedMove::Result result;
    result.reason = reason;
    return result;
}

// A rename that never replaces what is at `to`. 0, or the errno.
int renameNoReplace(const QString &from, const QString &to)
{
    if (acrossForTest(from, to))
        return EXDEV;
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system that cannot refuse to replace: looked at first.
    if (exists(to))
        return EEXIST;
    return ::rename(source.constData(), target.constData()) == 0 ? 0 : errno;
}

// Copies one entry (file, link or folder) from `from` to `to`, which is not there yet. False
// with the reason; what it made is left for the caller to remove.
bool copyEntry(const QString &from, const QString &to, QString *reason)
{
    const QByteArray source = QFile::encodeName(from);
    struct stat st;
    if (::lstat(source.constData(), &st) != 0) {
        *reason = CheckedMove::tr("%1 cannot be read (%2)").arg(shown(from), QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    const QByteArray target = QFile::encodeName(to);
    if (S_ISLNK(st.st_mode)) {
        QByteArray link(PATH_MAX, '\0');
        const ssize_t length = ::readlink(source.constData(), link.data(), size_t(link.size()));
        if (length < 0 || length >= link.size()) {
            *reason = CheckedMove::tr("the link %1 cannot be read").arg(shown(from));
            return false;
        }
        link.truncate(int(length));
        if (!fitsForTest(to, length)) {
            *reason = FileWriter::reasonFor(ENOSPC, to);
            return false;
        }
        if (::symlink(link.constData(), target.constData()) != 0) {
            *reason = FileWriter::reasonFor(errno, to);
            return false;
        }
        return true;
    }
    if (S_ISDIR(st.st_mode)) {
        if (::mkdir(target.constData(), 0700) != 0) {
            *reason = FileWriter::reasonFor(errno, to);
            return false;
        }
        const QDir folder(from);
        const QStringList names =
            folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString &name : names) {
            if (!copyEntry(from + QLatin1Char('/') + name, to + QLatin1Char('/') + name, reason))
                return false;
        }
        // Its own permissions last, so that a read-only folder could be filled.
        ::chmod(target.constData(), st.st_mode & 07777);
        return true;
    }
    if (!S_ISREG(st.st_mode)) {
        *reason = CheckedMove::tr("%1 is no ordinary file or folder").arg(shown(from));
        return false;
    }
    if (st.st_size > CheckedMove::largestCopy) {
        *reason = CheckedMove::tr("%1 is too large to be copied to another disk").arg(shown(from));
        return false;
    }
    QFile file(from);
    if (!file.open(QIODevice::ReadOnly)) {
        *reason = CheckedMove::tr("%1 cannot be read (%2)").arg(shown(from), file.errorString());
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError || bytes.size() != st.st_size) {
        *reason = CheckedMove::tr("%1 cannot be read whole").arg(shown(from));
        return false;
    }
    file.close();
    const FileWriteResult written = CheckedMove::write(to, bytes);
    if (!written.ok) {
        *reason = written.reason;
        return false;
    }
    // The copy as it reads now, against what was read: the writer checked the size, this the
    // content.
    QFile back(to);
    if (!back.open(QIODevice::ReadOnly) || back.readAll() != bytes) {
        *reason = CheckedMove::tr("the copy at %1 does not read back as it was written").arg(shown(to));
        return false;
    }
    back.close();
    ::chmod(target.constData(), st.st_mode & 07777);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::utimensat(AT_FDCWD, target.constData(), times, AT_SYMLINK_NOFOLLOW);
    return true;
}

// Whether everything of `path` could be removed: its folder, and each folder inside it, may be
// written to. A copy is not made of what would then stay twice.
QString removalRefusal(const QString &path)
{
    const QString parent = QFileInfo(path).absolutePath();
    if (::access(QFile::encodeName(parent).constData(), W_OK | X_OK) != 0)
        return CheckedMove::tr("the folder %1 may not be written to").arg(shown(parent));
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return QString();
    QDirIterator it(path, QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    QStringList folders{path};
    while (it.hasNext())
        folders.append(it.next());
    for (const QString &folder : qAsConst(folders)) {
        if (::access(QFile::encodeName(folder).constData(), R_OK | W_OK | X_OK) != 0)
            return CheckedMove::tr("the folder %1 may not be written to").arg(shown(folder));
    }
    return QString();
}

} // namespace

void CheckedMove::setOtherFileSystemForTest(const QString &root, qint64 room)
{
    otherFileSystem = OtherFileSystem();
    if (root.isEmpty())
        return;
    otherFileSystem.root = QDir::cleanPath(QFileInfo(root).absoluteFilePath());
    otherFileSystem.room = room;
    otherFileSystem.sizeThen = sizeUnder(otherFileSystem.root);
}

FileWriteResult CheckedMove::write(const QString &path, const QByteArray &content)
{
    if (!fitsForTest(path, content.size())) {
        FileWriteResult full;
        full.error = ENOSPC;
        full.reason = FileWriter::reasonFor(ENOSPC, path);
        return full;
    }
    return FileWriter::write(path, content);
}

CheckedMove::Result CheckedMove::move(const QString &from, const QString &fromFolder, const QString &to,
                                      const QString &toFolder)
{
    if (!QFileInfo(QFileInfo(to).absolutePath()).isDir())
        return notMoved(FileWriter::reasonFor(ENOENT, to));
    QString refusal = ContainedFileRemoval::refusal(from, fromFolder);
    if (refusal.isEmpty())
        refusal = ContainedFileRemoval::refusal(to, toFolder);
    if (!refusal.isEmpty())
        return notMoved(refusal);
    if (!exists(from))
        return notMoved(tr("%1 does not exist").arg(shown(from)));
    if (exists(to))
        return notMoved(QFileInfo(to).isDir() && !QFileInfo(to).isSymLink() ? FileWriter::reasonFor(EISDIR, to)
                                                                           : tr("%1 exists already").arg(shown(to)));

    const int renamed = renameNoReplace(from, to);
    if (renamed == 0) {
        Result result;
        result.outcome = Moved;
        return result;
    }
    if (renamed != EXDEV)
        return notMoved(renamed == EEXIST ? tr("%1 exists already").arg(shown(to)) : FileWriter::reasonFor(renamed, to));

    // Another file system: a copy, whole before the original goes.
    const QString cannotRemove = removalRefusal(from);
    if (!cannotRemove.isEmpty())
        return notMoved(cannotRemove);
    QString reason;
    if (!copyEntry(from, to, &reason)) {
        QString left;
        if (exists(to) && !ContainedFileRemoval::removeFolder(to, toFolder, &left))
            reason += QStringLiteral("; ") + left;
        return notMoved(reason);
    }
    Result result;
    result.copied = true;
    QString why;
    if (ContainedFileRemoval::removeFolder(from, fromFolder, &why) && !exists(from)) {
        result.outcome = Moved;
        return result;
    }
    struct stat st;
    if (::lstat(QFile::encodeName(from).constData(), &st) == 0 && !S_ISDIR(st.st_mode)) {
        // A file that could not be removed is still whole where it was: the copy goes.
        ContainedFileRemoval::removeFolder(to, toFolder);
        return notMoved(why.isEmpty() ? tr("%1 cannot be removed from its place").arg(shown(from)) : why);
    }
    result.outcome = OriginalLeft;
    result.reason = tr("some of %1 could not be removed from its place").arg(shown(from));
    return result;
}

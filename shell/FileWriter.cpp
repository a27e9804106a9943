#include "shell/FileWriter.h"

#include "shell/ContainedFileRemoval.h"
#include "shell/FileOperationHook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString folderOf(const QString &path)
{
    return QFileInfo(path).absolutePath();
}

FileWriteResult failure(int error, const QString &reason)
{
    FileWriteResult result;
    result.error = error;
    result.reason = reason;
    return result;
}

FileWriteResult failedAt(int error, const QString &path)
{
    return failure(error, FileWriter::reasonFor(error, path));
}

// The file a link at `path` leads to, through every link on the way; `path` itself when it is no
// link. Empty, with *error set, for a link that leads in a circle.
QString throughLinks(const QString &path, int *error)
{
    QString current = QFileInfo(path).absoluteFilePath();
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(QFile::encodeName(current).constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current;
        QByteArray target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(QFile::encodeName(current).constData(), target.data(), target.size());
        if (length < 0) {
            *error = errno;
            return QString();
        }
        const QString next = QFile::decodeName(target.left(int(length)));
        current = QDir::cleanPath(QFileInfo(next).isAbsolute() ? next : folderOf(current) + QLatin1Char('/') + next);
    }
    *error = ELOOP;
    return QString();
}

bool writeAll(int fd, const QByteArray &content)
{
    const char *data = content.constData();
    qint64 left = content.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(qMin<qint64>(left, 1 << 20)));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = ENOSPC; // a write that takes nothing and says no more: no room
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

// Qt's settings reader keeps what it read of a file and reads it again only when the file's size
// or its modification time (in milliseconds) changed. The file system's clock moves in ticks of
// some milliseconds, so a file rewritten within one tick at the same size would be read as it
// was. A rewrite therefore takes a time after the old file's: one millisecond after it, when the
// clock has not passed it. An old time far ahead (a clock set back, a file from elsewhere) is
// not carried on: any other time tells the change. A time that cannot be set fails no write.
void takeLaterTime(int fd, const struct stat &written, const struct stat &old)
{
    const auto milliseconds = [](const struct timespec &time) {
        return qint64(time.tv_sec) * 1000 + time.tv_nsec / 1000000;
    };
    const qint64 now = milliseconds(written.st_mtim);
    const qint64 before = milliseconds(old.st_mtim);
    if (now > before || before - now > 2000)
        return;
    const qint64 after = before + 1;
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = after / 1000;
    times[1].tv_nsec = (after % 1000) * 1000000;
    ::futimens(fd, times);
}

} // namespace

FileWriteResult FileWriter::copy(const QString &source, const QString &target)
{
    const QFileInfo there(target);
    if (there.isDir())
        return failedAt(EISDIR, target);
    if (there.exists() || there.isSymLink())
        return failure(EEXIST, QStringLiteral("%1 exists already").arg(shown(target)));
    QFile from(source);
    if (!from.open(QIODevice::ReadOnly))
        return failure(0, QStringLiteral("%1 cannot be read (%2)").arg(shown(source), from.errorString()));
    const QByteArray bytes = from.readAll();
    if (from.error() != QFileDevice::NoError || bytes.size() != from.size())
        return failure(0, QStringLiteral("%1 cannot be read whole").arg(shown(source)));
    return write(target, bytes);
}

QString FileWriter::scratchName(const QString &fileName)
{
    return QLatin1Char('.') + fileName + QStringLiteral(".writing");
}

bool FileWriter::isScratchName(const QString &fileName)
{
    return fileName.startsWith(QLatin1Char('.')) && fileName.contains(QStringLiteral(".writing"));
}

int FileWriter::removeScratchFiles(const QString &folder)
{
    // ".<name>.writing", or with the "-<number>" taken when that one was there.
    static const QRegularExpression own(QStringLiteral("^\\..+\\.writing(-[0-9a-z]{1,7})?$"));
    int removed = 0;
    const QDir dir(folder);
    for (const QFileInfo &entry : dir.entryInfoList({QStringLiteral(".*.writing*")}, QDir::Files | QDir::Hidden | QDir::System)) {
        if (!own.match(entry.fileName()).hasMatch() || entry.isSymLink() || !entry.isFile())
            continue;
        if (ContainedFileRemoval::removeFile(entry.absoluteFilePath(), dir.absolutePath()))
            ++removed;
    }
    return removed;
}

QString FileWriter::reasonFor(int error, const QString &path)
{
    const QString folder = shown(folderOf(path));
    switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return QStringLiteral("the disk holding %1 is full").arg(folder);
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("the folder %1 is gone").arg(folder);
    case EROFS:
        return QStringLiteral("the disk holding %1 is read-only").arg(folder);
    case EACCES:
    case EPERM:
        return QStringLiteral("the folder %1 may not be written to").arg(folder);
    case EISDIR:
        return QStringLiteral("%1 is a folder").arg(shown(path));
    case ELOOP:
        return QStringLiteral("%1 is a link that leads round in a circle").arg(shown(path));
    case ENAMETOOLONG:
        return QStringLiteral("the name %1 is too long").arg(shown(path));
    case EIO:
        return QStringLiteral("the disk holding %1 failed to write").arg(folder);
    case EMFILE:
    case ENFILE:
        return QStringLiteral("too many files are open to write %1").arg(shown(path));
    case 0:
        return QStringLiteral("%1 could not be written whole").arg(shown(path));
    default:
        return QStringLiteral("%1 could not be written (%2)").arg(shown(path), QString::fromLocal8Bit(std::strerror(error)));
    }
}

FileWriteResult FileWriter::write(const QString &path, const QByteArray &content, Permissions permissions)
{
    if (path.isEmpty())
        return failure(ENOENT, QStringLiteral("no file was named"));
    int linkError = 0;
    const QString target = throughLinks(path, &linkError);
    if (target.isEmpty())
        return failedAt(linkError, path);

    const QString folder = folderOf(target);
    const QString name = QFileInfo(target).fileName();
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return failedAt(errno, target);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } dirCloser{dir};

    const QByteArray nameBytes = QFile::encodeName(name);
    mode_t mode = permissions == OwnerOnly ? 0600 : 0666;
    bool keepMode = false;
    struct stat old;
    if (::fstatat(dir, nameBytes.constData(), &old, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISDIR(old.st_mode))
            return failedAt(EISDIR, target);
        if (!S_ISREG(old.st_mode))
            return failure(0, QStringLiteral("%1 is no ordinary file").arg(shown(target)));
        if ((old.st_mode & 0222) == 0)
            return failure(EACCES, QStringLiteral("%1 is read-only").arg(shown(target)));
        // A key stays the owner's only, whatever the old file allowed.
        mode = permissions == OwnerOnly ? 0600 : old.st_mode & 07777;
        keepMode = true;
    } else if (errno != ENOENT) {
        return failedAt(errno, target);
    }

    // A scratch name of our own: made exclusively, so a file or a link of that name is never
    // written through or replaced, and another name is taken.
    QByteArray scratch = QFile::encodeName(scratchName(name));
    int fd = -1;
    for (int attempt = 0; attempt < 100; ++attempt) {
        fd = ::openat(dir, scratch.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) {
            FileOperationHook::done(FileOperationHook::Open);
            break;
        }
        if (errno != EEXIST)
            break;
        scratch = QFile::encodeName(scratchName(name) + QLatin1Char('-')
                                    + QString::number(QRandomGenerator::global()->generate(), 36));
    }
    if (fd < 0)
        return failedAt(errno, target);

    const auto abandon = [&](int error) {
        ::close(fd);
        if (::unlinkat(dir, scratch.constData(), 0) == 0)
            FileOperationHook::done(FileOperationHook::Remove);
        return failedAt(error, target);
    };
    if (keepMode && ::fchmod(fd, mode) != 0)
        return abandon(errno);
    if (!writeAll(fd, content))
        return abandon(errno);
    struct stat written;
    if (::fstat(fd, &written) != 0)
        return abandon(errno);
    if (written.st_size != content.size())
        return abandon(0);
    if (keepMode)
        takeLaterTime(fd, written, old);
    // Without it a power cut after the rename below can leave the new name on an empty file.
    if (FileOperationHook::fsync(fd) != 0)
        return abandon(errno);
    if (::close(fd) != 0) {
        const int error = errno;
        if (::unlinkat(dir, scratch.constData(), 0) == 0)
            FileOperationHook::done(FileOperationHook::Remove);
        return failedAt(error, target);
    }
    if (::renameat(dir, scratch.constData(), dir, nameBytes.constData()) != 0) {
        const int error = errno;
        if (::unlinkat(dir, scratch.constData(), 0) == 0)
            FileOperationHook::done(FileOperationHook::Remove);
        return failedAt(error, target);
    }
    FileOperationHook::done(FileOperationHook::Rename);
    // The new name on disk too; a folder that cannot be synced (some file systems) keeps the file.
    FileOperationHook::fsync(dir);
    FileWriteResult result;
    result.ok = true;
    return result;
}

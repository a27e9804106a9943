/*
 * Each public operation first asks refusal(), which resolves the links on the way to the entry and
 * compares the result with the permitted folder. It then opens the entry's parent through
 * openCheckedParent() and works by bare name relative to that descriptor, so the path is not
 * walked again for the change itself. Folders go through removeTree(), which descends the same
 * way, one descriptor per level. FileOperationHook is told after each change that succeeded.
 */
#include "shell/ContainedFileRemoval.h"

#include "shell/FileOperationHook.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The class name serves as translation context for the free functions and for the members alike.
QString tr(const char *text)
{
    return QCoreApplication::translate("ContainedFileRemoval", text);
}

// Returns false so that a caller can report and leave in one statement; a null error drops the
// text.
bool fail(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return false;
}

// The canonical form of folder, or empty when it is no usable folder to stay in.
QString canonicalFolder(const QString &folder)
{
    // A relative folder would depend on the working directory, so it counts as unusable.
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder))
        return QString();
    const QFileInfo info(folder);
    if (!info.isDir())
        return QString();
    const QString canonical = info.canonicalFilePath();
    // The root would contain every path and make the containment check meaningless. It is tested
    // after resolving, so a link to the root is caught too.
    if (canonical.isEmpty() || QDir(canonical).isRoot())
        return QString();
    return canonical;
}

// The folder an entry sits in, opened, and checked to be where the check found it: the removal
// then goes by the entry's name relative to that descriptor, so a folder on the way swapped for a
// link after the check cannot lead it out. -1 with *error set when it is not.
int openCheckedParent(const QString &path, QString *error)
{
    const QFileInfo entry(QDir::cleanPath(path));
    const QString parent = QFileInfo(entry.absolutePath()).canonicalFilePath();
    // O_NOFOLLOW guards only the last part of the path; a link put in place of a folder further up
    // is what the comparison below looks for.
    const int fd = ::open(QFile::encodeName(parent).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        fail(error, tr("\"%1\" cannot be opened: %2").arg(entry.absolutePath(), QString::fromLocal8Bit(std::strerror(errno))));
        return -1;
    }
    QByteArray opened(4096, '\0');
    // This link names the folder the descriptor really holds, whatever path led to it.
    const ssize_t length = ::readlink(QByteArray("/proc/self/fd/" + QByteArray::number(fd)).constData(), opened.data(),
                                      size_t(opened.size()));
    if (length > 0 && QFile::decodeName(opened.left(int(length))) != parent) {
        ::close(fd);
        fail(error, tr("\"%1\" moved while it was being removed").arg(entry.absolutePath()));
        return -1;
    }
    return fd;
}

// Closes the descriptor on every way out of the operation, early returns included. It is not meant
// to be copied, as both copies would close the same number.
struct Descriptor
{
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Removes the entry `name` of the folder `dir` with all it holds; links are removed, never
// followed.
bool removeTree(int dir, const QByteArray &name)
{
    struct stat st;
    // An entry that is already gone counts as removed, here and after a failed unlink; any other
    // error is a failure.
    if (::fstatat(dir, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(st.st_mode)) {
        if (::unlinkat(dir, name.constData(), 0) == 0) {
            FileOperationHook::done(FileOperationHook::Remove);
            return true;
        }
        return errno == ENOENT;
    }
    // If the folder was replaced by a link since the look above, this open fails instead of
    // entering the target.
    const int fd = ::openat(dir, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    // On success the listing owns fd and closedir() closes it, so fd is closed by hand only on
    // failure. The children are removed relative to fd, so the listing stays open until they are
    // done.
    DIR *listing = ::fdopendir(fd);
    if (!listing) {
        ::close(fd);
        return false;
    }
    bool ok = true;
    // The names are gathered before anything is removed, so that the listing is not changed while
    // it is being read.
    QList<QByteArray> names;
    while (dirent *item = ::readdir(listing)) {
        const QByteArray child(item->d_name);
        if (child != "." && child != "..")
            names.append(child);
    }
    // The call stands before "&& ok", so one failure does not stop the rest: if b of a, b and c
    // fails, a and c are still removed, and the folder stays with b in it.
    for (const QByteArray &child : qAsConst(names))
        ok = removeTree(fd, child) && ok;
    ::closedir(listing);
    if (!ok || ::unlinkat(dir, name.constData(), AT_REMOVEDIR) != 0)
        return false;
    // Reported once per entry: a folder with two files gives three calls, the folder's own last.
    FileOperationHook::done(FileOperationHook::Remove);
    return true;
}

} // namespace

QString ContainedFileRemoval::refusal(const QString &path, const QString &folder)
{
    if (path.isEmpty())
        return tr("no path was given");
    if (!QDir::isAbsolutePath(path))
        return tr("\"%1\" is not a full path").arg(path);
    const QString cleaned = QDir::cleanPath(path);
    if (QDir(cleaned).isRoot() || cleaned == QLatin1String("."))
        return tr("\"%1\" is the root of the file system").arg(path);
    const QString within = canonicalFolder(folder);
    if (within.isEmpty())
        return tr("\"%1\" is not a folder it may be removed from").arg(folder);
    // The folder the entry sits in, with every link on the way resolved: it must be the
    // folder itself or one inside it.
    const QFileInfo entry(cleaned);
    // The parent is resolved, not the entry, so a link is judged by where it lies and not by where
    // it points.
    const QString parent = QFileInfo(entry.absolutePath()).canonicalFilePath();
    if (parent.isEmpty())
        return tr("\"%1\" does not exist").arg(entry.absolutePath());
    // The added slash keeps a sibling out: for "/data/trash", a parent "/data/trash2" does not
    // match. The folder itself is refused as well, since its parent lies above it.
    if (parent != within && !parent.startsWith(within + QLatin1Char('/')))
        return tr("\"%1\" is not inside \"%2\"").arg(path, folder);
    const QString name = entry.fileName();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return tr("\"%1\" names no entry of a folder").arg(path);
    return QString();
}

bool ContainedFileRemoval::removeFile(const QString &path, const QString &folder, QString *error)
{
    const QString why = refusal(path, folder);
    if (!why.isEmpty())
        return fail(error, why);
    const QFileInfo info(QDir::cleanPath(path));
    // exists() follows links and is false for a broken one, so the link test is what lets a broken
    // link be removed.
    if (!info.isSymLink() && !info.exists())
        return fail(error, tr("\"%1\" does not exist").arg(path));
    if (info.isDir() && !info.isSymLink())
        return fail(error, tr("\"%1\" is a folder").arg(path));
    const Descriptor parent{openCheckedParent(path, error)};
    if (parent.fd < 0)
        return false;
    const QByteArray name = QFile::encodeName(info.fileName());
    struct stat st;
    // The type is looked up again in the opened parent, because the entry may have changed since
    // the check by path.
    if (::fstatat(parent.fd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode))
        return fail(error, tr("\"%1\" is a folder").arg(path));
    if (::unlinkat(parent.fd, name.constData(), 0) != 0)
        return fail(error, tr("\"%1\" cannot be removed: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    FileOperationHook::done(FileOperationHook::Remove);
    return true;
}

bool ContainedFileRemoval::removeFolder(const QString &path, const QString &folder, QString *error)
{
    const QString why = refusal(path, folder);
    if (!why.isEmpty())
        return fail(error, why);
    const QFileInfo info(QDir::cleanPath(path));
    // A link to a folder also answers true to isDir(), so it is sorted out first and only the link
    // goes. A missing path takes this branch too and fails there as not existing.
    if (info.isSymLink() || !info.isDir())
        return removeFile(path, folder, error);
    const Descriptor parent{openCheckedParent(path, error)};
    if (parent.fd < 0)
        return false;
    // A failure may come after part of the content has gone; nothing is put back.
    if (!removeTree(parent.fd, QFile::encodeName(info.fileName())))
        return fail(error, tr("\"%1\" cannot be removed whole").arg(path));
    return true;
}

bool ContainedFileRemoval::rename(const QString &path, const QString &newPath, const QString &folder,
                                  QString *error)
{
    QString why = refusal(path, folder);
    if (why.isEmpty())
        why = refusal(newPath, folder);
    if (!why.isEmpty())
        return fail(error, why);
    const QFileInfo from(QDir::cleanPath(path));
    if (!from.isSymLink() && !from.exists())
        return fail(error, tr("\"%1\" does not exist").arg(path));
    const QFileInfo to(QDir::cleanPath(newPath));
    // A broken link at the new name also counts as taken.
    if (to.isSymLink() || to.exists())
        return fail(error, tr("\"%1\" already exists").arg(newPath));
    const Descriptor fromParent{openCheckedParent(path, error)};
    if (fromParent.fd < 0)
        return false;
    const Descriptor toParent{openCheckedParent(newPath, error)};
    if (toParent.fd < 0)
        return false;
    const QByteArray toName = QFile::encodeName(to.fileName());
    struct stat st;
    // renameat() would replace an existing file without a word, so the name is looked up once more
    // in the folder that was opened.
    if (::fstatat(toParent.fd, toName.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return fail(error, tr("\"%1\" already exists").arg(newPath));
    if (::renameat(fromParent.fd, QFile::encodeName(from.fileName()).constData(), toParent.fd, toName.constData()) != 0)
        return fail(error, tr("\"%1\" cannot be renamed to \"%2\"").arg(path, newPath));
    FileOperationHook::done(FileOperationHook::Rename);
    return true;
}

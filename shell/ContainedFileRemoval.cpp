#include "shell/ContainedFileRemoval.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("ContainedFileRemoval", text);
}

bool fail(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return false;
}

// The canonical form of folder, or empty when it is no usable folder to stay in.
QString canonicalFolder(const QString &folder)
{
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder))
        return QString();
    const QFileInfo info(folder);
    if (!info.isDir())
        return QString();
    const QString canonical = info.canonicalFilePath();
    if (canonical.isEmpty() || QDir(canonical).isRoot())
        return QString();
    return canonical;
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
    const QString parent = QFileInfo(entry.absolutePath()).canonicalFilePath();
    if (parent.isEmpty())
        return tr("\"%1\" does not exist").arg(entry.absolutePath());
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
    if (!info.isSymLink() && !info.exists())
        return fail(error, tr("\"%1\" does not exist").arg(path));
    if (info.isDir() && !info.isSymLink())
        return fail(error, tr("\"%1\" is a folder").arg(path));
    QFile file(info.filePath());
    if (!file.remove())
        return fail(error, tr("\"%1\" cannot be removed: %2").arg(path, file.errorString()));
    return true;
}

bool ContainedFileRemoval::removeFolder(const QString &path, const QString &folder, QString *error)
{
    const QString why = refusal(path, folder);
    if (!why.isEmpty())
        return fail(error, why);
    const QFileInfo info(QDir::cleanPath(path));
    if (info.isSymLink() || !info.isDir())
        return removeFile(path, folder, error);
    // QDir::removeRecursively removes links inside as links.
    if (!QDir(info.filePath()).removeRecursively())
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
    if (to.isSymLink() || to.exists())
        return fail(error, tr("\"%1\" already exists").arg(newPath));
    if (!QDir().rename(from.filePath(), to.filePath()))
        return fail(error, tr("\"%1\" cannot be renamed to \"%2\"").arg(path, newPath));
    return true;
}

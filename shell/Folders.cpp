/*
 * Holds the two root folders and the path of the main configuration file in globals, each filled
 * on first use, and builds the data, share and configuration paths from them. Asking for a path
 * has effects on disk: a missing folder is made, and a missing configuration file is written
 * empty. The search lists add folders from the Qt installation and from beside the program, but
 * only those that exist.
 */
#include "shell/Folders.h"

#include "shell/FileWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>

namespace {

QString g_dataDir;
QString g_shareDir;
// Filled by the first configFile() call without a name and emptied by initDataDir(), as a path
// under the old root would be stale.
QString g_configFile;

QString subPath(const QString &root, const QString &subFolder)
{
    if (subFolder.isEmpty())
        return root;
    const QString path = root + QLatin1Char('/') + subFolder;
    QDir().mkpath(path);
    return path;
}

void touch(const QString &path)
{
    // exists() is false for a link whose target is missing; the second test keeps an empty file
    // from being written through such a link.
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        FileWriter::write(path, QByteArray());
}

QStringList searchPaths(const QString &name)
{
    // Canonical paths in a set list a folder once, even when the Qt prefix and the program's
    // folder are the same or one is a link to the other.
    QSet<QString> paths;
    paths.insert(QFileInfo(dataDir(name)).canonicalFilePath());
    const QFileInfo prefix(QLibraryInfo::location(QLibraryInfo::PrefixPath) + QLatin1Char('/') + name);
    if (prefix.isDir())
        paths.insert(prefix.canonicalFilePath());
    const QFileInfo beside(QCoreApplication::applicationDirPath() + QLatin1Char('/') + name);
    if (beside.isDir())
        paths.insert(beside.canonicalFilePath());
    // Order is not defined: consumers must not rely on it.
    return paths.values();
}

} // namespace

void initDataDir(const QString &path)
{
    if (!path.isEmpty()) {
        g_dataDir = QDir::fromNativeSeparators(path);
    } else {
        QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Haverlund"),
                           QStringLiteral("Vantorel"));
        // The settings object serves only to learn where Qt would put its file; that path without
        // ".ini" becomes the folder.
        QString file = QDir::fromNativeSeparators(settings.fileName());
        if (file.endsWith(QLatin1String(".ini")))
            file.chop(4);
        g_dataDir = file;
    }
    g_configFile.clear();
    QDir().mkpath(g_dataDir);
}

void initShareDir(const QString &path)
{
    g_shareDir = path.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/share")
                                : QDir::fromNativeSeparators(path);
    QDir().mkpath(g_shareDir);
}

QString dataDir(const QString &subFolder)
{
    // Never a path at the file-system root: before the application sets the folder, the
    // default one is used.
    if (g_dataDir.isEmpty())
        initDataDir();
    return subPath(g_dataDir, subFolder);
}

QString shareDir(const QString &subFolder)
{
    if (g_shareDir.isEmpty())
        initShareDir();
    return subPath(g_shareDir, subFolder);
}

QString configFile(const QString &fileName, const QString &subFolder)
{
    // Without a file name subFolder is ignored and the main file in the root is meant.
    if (fileName.isEmpty()) {
        if (g_configFile.isEmpty()) {
            g_configFile = dataDir() + QStringLiteral("/config.ini");
            touch(g_configFile);
        }
        return g_configFile;
    }
    const QString path = dataDir(subFolder) + QLatin1Char('/') + fileName;
    touch(path);
    return path;
}

QString downloadsDir()
{
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (!downloads.isEmpty())
        return downloads;
    const QString home = QDir::homePath();
    const QString inHome = home + QStringLiteral("/Downloads");
    return QFileInfo(inHome).isDir() ? inHome : home;
}

QStringList pluginPaths()
{
    const QFileInfo plugins(QCoreApplication::applicationDirPath() + QStringLiteral("/plugins"));
    // Unlike the search lists, this looks only beside the program, never in the data folder.
    if (!plugins.isDir())
        return {};
    return {plugins.canonicalFilePath()};
}

QStringList scriptPaths()
{
    return searchPaths(QStringLiteral("scripts"));
}

QStringList indicatorPaths()
{
    return searchPaths(QStringLiteral("indicators"));
}

QStringList templatePaths()
{
    return searchPaths(QStringLiteral("templates"));
}

/*
 * Finds free names for clones and copies files into a folder. Both functions look at the disk
 * before they name or copy anything; cloneTarget creates nothing itself, so its name is free only
 * as of that look.
 */
#include "scripting/LibraryFiles.h"

#include "shell/FileWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace LibraryFiles {

// Only a file's name is split, at its last dot: "a.b.js" becomes "a.b (2).js", or "a.b (3).js" if
// that exists. A folder "v1.2" becomes "v1.2 (2)".
QString cloneTarget(const QString &folder, const QString &name, bool isFolder)
{
    QString base = name;
    QString suffix;
    if (!isFolder) {
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot >= 0) {
            base = name.left(dot);
            suffix = name.mid(dot);
        }
    }
    for (int k = 2;; ++k) {
        // One arg() call: a % in the name is no place for the number.
        const QString candidate = QStringLiteral("%1/%2 (%3)%4").arg(folder, base, QString::number(k), suffix);
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

QString install(const QString &source, const QString &folder, QString *error)
{
    const QFileInfo info(source);
    // False for a folder as well as for a path that does not exist.
    if (!info.isFile()) {
        if (error)
            *error = QCoreApplication::translate("LibraryFiles", "%1 is not a file.").arg(QDir::toNativeSeparators(source));
        return QString();
    }
    const QString target = QStringLiteral("%1/%2").arg(folder, info.fileName());
    // Also stops a file from being installed over itself when it is picked from the target folder.
    if (QFileInfo::exists(target)) {
        if (error)
            *error = QCoreApplication::translate("LibraryFiles", "A file named %1 is already there; it was left as it is.")
                         .arg(info.fileName());
        return QString();
    }
    const FileWriteResult copied = FileWriter::copy(source, target);
    if (!copied.ok) {
        if (error)
            *error = QCoreApplication::translate("LibraryFiles", "%1 could not be copied: %2.").arg(info.fileName(), copied.reason);
        return QString();
    }
    return target;
}

} // namespace LibraryFiles

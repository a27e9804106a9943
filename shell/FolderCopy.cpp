/*
 * Copies the files of one level first, then goes down into each sub-folder it has just made. A
 * failure is remembered but does not stop the rest.
 */
#include "shell/FolderCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "shell/FileWriter.h"

bool copyFolderContents(const QString &source, const QString &target)
{
    bool ok = true;
    const QDir from(source);
    const QDir to(target);
    for (const QFileInfo &file : from.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QString copy = to.filePath(file.fileName());
        if (!QFileInfo::exists(copy) && !FileWriter::copy(file.filePath(), copy).ok)
            ok = false;
    }
    for (const QFileInfo &folder : from.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks)) {
        const QString copy = to.filePath(folder.fileName());
        if (QFileInfo::exists(copy))
            continue;
        if (to.mkdir(folder.fileName()))
            ok = copyFolderContents(folder.filePath(), copy) && ok;
        else
            ok = false;
    }
    return ok;
}

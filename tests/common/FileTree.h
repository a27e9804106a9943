#pragma once

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QString>

namespace vantorel::test {

// Everything under a folder, hidden names and sub-folders too, by path inside it: a file's bytes,
// "<folder>" for a folder and "<link>" for a link.
inline QMap<QString, QByteArray> fileTree(const QString &folder)
{
    QMap<QString, QByteArray> found;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        QByteArray what;
        if (info.isSymLink()) {
            what = "<link>";
        } else if (info.isDir()) {
            what = "<folder>";
        } else {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
                what = file.readAll();
        }
        found.insert(QDir(folder).relativeFilePath(path), what);
    }
    return found;
}

} // namespace vantorel::test

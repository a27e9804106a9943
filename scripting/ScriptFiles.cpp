/*
 * Converts scripts between text and UTF-8 bytes: read() passes a file's bytes through decode(),
 * and write() hands the bytes of encode() to FileWriter.
 */
#include "scripting/ScriptFiles.h"

#include "shell/FileWriter.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace ScriptFiles {

QString read(const QString &path, bool *ok)
{
    QFile file(path);
    const bool opened = !path.isEmpty() && file.open(QIODevice::ReadOnly);
    // An empty file that opens also gives an empty text, so only ok tells it from a failed read.
    if (ok)
        *ok = opened;
    return opened ? decode(file.readAll()) : QString();
}

QString decode(const QByteArray &bytes)
{
    // As Qt reads a file opened as text: every CR goes, so a CR LF line end is one line end.
    QByteArray text = bytes;
    text.replace('\r', QByteArray());
    return QString::fromUtf8(text);
}

bool write(const QString &path, const QString &text, bool finalLineEnd, QString *error)
{
    const FileWriteResult written = FileWriter::write(path, encode(text, finalLineEnd));
    if (!written.ok && error)
        *error = written.reason;
    return written.ok;
}

QByteArray encode(const QString &text, bool finalLineEnd)
{
    QByteArray bytes = text.toUtf8();
    // An empty text becomes a single line end, since it does not end in one.
    if (finalLineEnd && !bytes.endsWith('\n'))
        bytes += '\n';
    return bytes;
}

QString withScriptSuffix(const QString &fileName)
{
    // "plot" becomes "plot.js", while "plot.txt" stays as it is.
    return QFileInfo(fileName).suffix().isEmpty() ? fileName + QStringLiteral(".js") : fileName;
}

QString scriptFilter()
{
    return QCoreApplication::translate("ScriptFiles", "JavaScript Document (*.js)");
}

} // namespace ScriptFiles

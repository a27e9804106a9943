#include "scripting/ScriptFiles.h"

#include "shell/FileWriter.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace ScriptFiles {

QString read(const QString &path, bool *ok)
{
    QFile file(path);
    const bool opened = !path.isEmpty() && file.open(QIODevice::ReadOnly | QIODevice::Text);
    if (ok)
        *ok = opened;
    return opened ? QString::fromUtf8(file.readAll()) : QString();
}

bool write(const QString &path, const QString &text, bool finalLineEnd, QString *error)
{
    QString content = text;
    if (finalLineEnd && !content.endsWith(QLatin1Char('\n')))
        content += QLatin1Char('\n');
    const FileWriteResult written = FileWriter::write(path, content.toUtf8());
    if (!written.ok && error)
        *error = written.reason;
    return written.ok;
}

QString withScriptSuffix(const QString &fileName)
{
    return QFileInfo(fileName).suffix().isEmpty() ? fileName + QStringLiteral(".js") : fileName;
}

QString scriptFilter()
{
    return QCoreApplication::translate("ScriptFiles", "JavaScript Document (*.js)");
}

} // namespace ScriptFiles

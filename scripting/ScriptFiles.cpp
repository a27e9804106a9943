#include "scripting/ScriptFiles.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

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
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    const QByteArray bytes = content.toUtf8();
    // Qt puts the new file in place even when a write fell short or its last buffered write
    // failed: count the bytes and flush first.
    if (file.write(bytes) != bytes.size() || !file.flush() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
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

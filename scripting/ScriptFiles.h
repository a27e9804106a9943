#pragma once

#include <QString>
#include <QStringList>

// Script files on disk: read and written as UTF-8 whatever the locale, replaced in one step so
// that a failed save leaves the old file whole.
namespace ScriptFiles {

// The whole text of a file; an empty text (and ok false) when it cannot be read.
QString read(const QString &path, bool *ok = nullptr);
// The text of a file's bytes as read() gives it: UTF-8, carriage returns dropped.
QString decode(const QByteArray &bytes);
// Writes the text; with finalLineEnd, adds one line end when the text does not end in one.
// On failure returns false and puts the reason in error.
bool write(const QString &path, const QString &text, bool finalLineEnd, QString *error = nullptr);
// The bytes write() puts in the file.
QByteArray encode(const QString &text, bool finalLineEnd);
// The name with ".js" appended when it has no suffix.
QString withScriptSuffix(const QString &fileName);

// The dialogs' filter.
QString scriptFilter();

} // namespace ScriptFiles

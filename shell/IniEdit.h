#pragma once

#include "shell/FileWriter.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QVector>

#include <memory>

class QSettings;
class QVariant;

// A change to an INI file of the user's that keeps what the user wrote. The program changes the
// values through settings(), a QSettings holding Qt's reading of the file that writes nowhere;
// commit() puts the file's own lines back with only the keys that changed changed in place, new
// keys at the end of their group and removed keys gone. Comments (lines starting with ';' or
// '#'), blank lines, the order of groups and keys, keys the program does not know and keys
// written twice stay. The text goes through FileWriter.
class IniEdit
{
public:
    enum Start {
        KeepLines, // the file's lines and keys, as above
        Anew       // an empty file: what the program sets is the whole file
    };

    explicit IniEdit(const QString &path, Start start = KeepLines);
    ~IniEdit();
    IniEdit(const IniEdit &) = delete;
    IniEdit &operator=(const IniEdit &) = delete;

    QString path() const { return m_path; }
    // Qt's reading of the file, to change. Its own sync() writes nothing.
    QSettings *settings() const { return m_settings.get(); }
    // Why the file cannot be changed (it could not be read whole); empty when it can.
    QString problem() const { return m_problem; }

    // The file's text with the changes made so far.
    QByteArray text() const;
    // Writes text() when it differs from the file; the file as it was when it cannot.
    FileWriteResult commit(FileWriter::Permissions permissions = FileWriter::UsualPermissions);

    // The new text of `original` (as Qt reads it: `before`) for the keys and values `after`.
    static QByteArray merged(const QByteArray &original, const QMap<QString, QVariant> &before,
                             const QMap<QString, QVariant> &after);
    // A value and a key as Qt's INI format writes them.
    static QByteArray valueText(const QVariant &value);
    static QByteArray keyText(const QString &key);
    // The text with its '#' comment lines as ';' lines: how Qt, which knows only the second,
    // reads what the user meant.
    static QByteArray withSemicolonComments(const QByteArray &text);

private:
    QString m_path;
    QByteArray m_original;
    bool m_existed = false;
    QString m_problem;
    QMap<QString, QVariant> m_before;
    std::unique_ptr<QSettings> m_settings;
};

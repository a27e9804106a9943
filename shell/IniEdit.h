#pragma once

#include "shell/FileWriter.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

class QSettings;
class QVariant;

// An INI file of the user's, read and changed so that what the user wrote stays. The file is read
// once and checked (SettingsFileCheck); settings() is a QSettings holding Qt's reading of it that
// writes nowhere: the program reads and changes the values there. commit() puts the file's own
// bytes back with only the values of the keys that changed replaced in place, new keys at the end
// of their group and removed keys' lines gone. Everything else stays byte for byte: comments
// (';' or '#', on lines of their own or after a value), blank lines, the order of groups and keys,
// keys the program does not know, keys written twice, a UTF-8 byte-order mark (text beyond ASCII
// is then written as UTF-8, as the mark says), line ends of any kind (LF, CRLF, CR), and values
// that run over several lines. The text goes through FileWriter.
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
    // A value and a key as Qt's INI format writes them; with `utf8`, text beyond ASCII as UTF-8.
    static QByteArray valueText(const QVariant &value);
    static QByteArray valueText(const QVariant &value, bool utf8);
    static QByteArray keyText(const QString &key);
    // The text as Qt's INI reader must be given it to read what the user meant: without a
    // byte-order mark (*utf8 then true: Qt reads the rest with the UTF-8 codec) and with its '#'
    // comments as ';' comments, which are all Qt knows.
    static QByteArray qtReadable(const QByteArray &text, bool *utf8 = nullptr);
    // The first line of the text Qt cannot read, in words ("line 3 (\"junk\") is ..."); empty
    // when there is none.
    static QString unreadLine(const QByteArray &text);
    // Whether Qt's INI reader, given `readable` (see qtReadable), finds a line it cannot read: a
    // group without its ']' or a line with no key. False where that is not known (a text that
    // still starts with a byte-order mark), which Qt's own reading then decides.
    static bool qtRefusesForm(const QByteArray &readable);
    // A key line's value as Qt's INI reader takes it from the text: its escapes, quotes and line
    // continuations read, split at commas outside quotes (`list`), before Qt makes a typed value
    // of each part (a text starting with '@' may be a value Qt builds).
    struct LineValue {
        QString key; // as Qt lists it, with its group; empty or with slashes at an end when Qt cannot name it back
        QByteArray written; // the value as it stands in the text
        QStringList parts;
        bool list = false;
    };
    // Every key line's value, in the file's order, a key written twice as often as it is written.
    // With `utf8`, text beyond ASCII is read as UTF-8, else as Latin-1, as Qt reads it. With
    // `onlyWithAt`, only the lines with a part of their value that starts with an '@'. '#' lines
    // are comments, as the user means them, or key lines, as a reader that opens the file itself takes them.
    // With `wanted`, each line is first given to it with its key and written value, and a line
    // it does not want is left out unread.
    enum HashLines { HashComments, HashKeys };
    using WantedLine = std::function<bool(const QString &key, const QByteArray &written)>;
    static QVector<LineValue> lineValues(const QByteArray &text, bool utf8, bool onlyWithAt = false,
                                         HashLines hashLines = HashComments, const WantedLine &wanted = {});
    // The values of the keys the program can look up (Qt also lists "a//b", which it cannot).
    static QMap<QString, QVariant> values(const QSettings &settings);

private:
    QString m_path;
    QByteArray m_original;
    bool m_existed = false;
    // Started anew: the file is replaced whole, never merged with what is there.
    bool m_anew = false;
    QString m_problem;
    QMap<QString, QVariant> m_before;
    std::unique_ptr<QSettings> m_settings;
};

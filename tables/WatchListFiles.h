#pragma once

#include "shell/RecoverableRemoval.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QIODevice;

// The watch-list files of one folder: one plain-text file per list, the file name being the
// list name, symbols one per line in UTF-8. Every path it hands out lies inside the folder.
class WatchListFiles
{
public:
    explicit WatchListFiles(const QString &folder = QString());

    QString folder() const { return m_folder; }
    void setFolder(const QString &folder);

    // Called with a list's path before it is read, the result held until the read ends: the
    // application names the file there, so a read that ends the program blames the list, not
    // the workspace pane that asked for it.
    using ReadGuard = std::function<std::shared_ptr<void>(const QString &path)>;
    void setReadGuard(ReadGuard guard) { m_readGuard = std::move(guard); }

    // A name the user typed: not empty, not only blanks, and none of \ . / : * ? " < > | [ ]
    // nor control characters.
    static bool isValidTypedName(const QString &name);
    // A name read from the folder or a workspace file: a plain file name (no separators, not
    // "." or ".."), since generated names may hold a dot.
    static bool isSafeFileName(const QString &name);

    // The file of a list, or an empty string when the name would leave the folder, also by
    // way of a symbolic link.
    QString pathOf(const QString &name) const;
    bool exists(const QString &name) const;

    // The name, or when taken the name with " (2)", " (3)", ... appended.
    QString uniqueName(const QString &name) const;
    // "<name> from <yyyy-MM-dd hhmmss.zzz>", made unique against the folder.
    QString duplicateName(const QString &name, const QDateTime &now) const;

    // The list files of the folder that stay inside it, sorted by name.
    QStringList listNames() const;

    // A list holds at most maxSymbols symbols of at most maxSymbolLength characters, and no
    // more than maxBytes of a file are read: a list past them would hold up the start and
    // every filtering of the quotes.
    static constexpr int maxSymbols = 5000;
    static constexpr int maxSymbolLength = 64;
    static constexpr qint64 maxBytes = 4 * 1024 * 1024;

    // The symbols of a text, split at line breaks, tabs, "|" and ",", those that fit the
    // bounds above and in their order; what was left out is said in *notice (empty when
    // nothing was), the list named `name`. `cut` tells that the text is only the beginning
    // of the list.
    static QStringList boundedSymbols(const QString &text, const QString &name, QString *notice, bool cut = false);

    // Reads a list (false when it cannot be read) within the bounds above; *notice, when
    // given, says what was left out.
    bool read(const QString &name, QStringList *symbols, QString *notice = nullptr) const;
    // The same from a device open for reading, as read() reads a list's file: no more than
    // maxBytes of it are taken, and only as much memory as it holds.
    static bool readFrom(QIODevice &device, const QString &name, QStringList *symbols, QString *notice = nullptr);
    // A list's file as write() writes it.
    static QByteArray textOf(const QStringList &symbols);
    // Writes a list whole or not at all (false on failure; an existing file then keeps its
    // content, and *error says why). An empty list makes an empty file.
    bool write(const QString &name, const QStringList &symbols, QString *error = nullptr) const;
    bool rename(const QString &from, const QString &to) const;
    bool copy(const QString &from, const QString &to) const;
    // Moves the list's file to the trash (or the profile's deleted folder), whence it can come
    // back; an invalid result and the reason when it was not moved.
    RecoverableRemoval::Removed remove(const QString &name, QString *error = nullptr) const;

    // The filter pattern of a list: its symbols, each escaped, joined by "|"; a pattern that
    // matches nothing for an empty list.
    static QString filterPattern(const QStringList &symbols);

private:
    QString m_folder;
    ReadGuard m_readGuard;
};

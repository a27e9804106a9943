#pragma once

#include <QMap>
#include <QString>
#include <QVariant>

// The user's INI files (config.ini, accounts.ini) are read and rewritten through Qt's INI
// settings, which parse lazily, skip lines they cannot read (and drop them at the next
// write), and build whatever a stored variant describes: a list of 2^31 elements throws out
// of any read of its group. So a file is checked whole, on a scratch copy, before the program
// reads it, and again before it rewrites it.
class SettingsFileCheck
{
public:
    // Empty when the file can be read whole (a missing file can); otherwise why it cannot.
    static QString problem(const QString &path);
    // The same for a file that may be up to `sizeLimit` bytes long.
    static QString problem(const QString &path, qint64 sizeLimit);
    // The same for a file's text, read already; the number of its keys into *keyCount when
    // it can be read.
    static QString problemOfText(const QByteArray &data, int *keyCount = nullptr);
    // The same for the text of the file at path, read already; Qt's reading of its values into
    // *values when it can be read. When no scratch copy can be made (a full temporary folder),
    // the file is checked where it lies: a check that cannot run is no fault of the file.
    static QString problemOfFile(const QString &path, const QByteArray &data, int *keyCount = nullptr,
                                 QMap<QString, QVariant> *values = nullptr);
    // The checks keep what they found for the texts they checked last, and answer those again
    // without a copy. After this, every text is checked anew (tests of the copies' places).
    static void forgetCheckedTexts();

    // Whether the program may rewrite the settings file at path through Qt: only when Qt reads
    // it whole, else the write would drop what Qt cannot read (a line added by hand). Says why
    // not in a warning. Every writer of a settings file asks first.
    static bool mayRewrite(const QString &path);

    // Some editors put a UTF-8 byte-order mark first; Qt's INI reader takes it for text of the
    // first line. The file is written again without it, its text read as the mark says (UTF-8).
    // True when the file had one and now has none; why it could not be written into *reason.
    static bool dropByteOrderMark(const QString &path, QString *reason = nullptr);

    // Moves an unusable file aside, next to it, so that the program starts with defaults
    // and the user's text is kept. Returns the new path, or empty when nothing was moved.
    static QString keepAside(const QString &path);
    // Whether a file name is one keepAside gave ("<name>.unreadable-<date>-<time>[-n]").
    static bool isKeptAside(const QString &fileName);

    // problem() and, for an unusable file, keepAside(): the text to tell the user, empty when
    // the file was usable. A usable file stays as it is, byte-order mark and all.
    static QString keepAsideIfUnusable(const QString &path);

    // Files larger than this are no settings file of ours.
    static constexpr qint64 maximumSize = 8 * 1024 * 1024;
    // Nor a document file (a chart with all its drawings) larger than this.
    static constexpr qint64 maximumDocumentSize = 64 * 1024 * 1024;
};

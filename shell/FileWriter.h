#pragma once

#include <QByteArray>
#include <QString>

// What a write came to: ok, or why not in words that can be shown as they are
// ("the disk holding /home/ann/.config is full").
struct FileWriteResult
{
    bool ok = false;
    QString reason;
    int error = 0; // the errno behind the reason, 0 when none

    explicit operator bool() const { return ok; }
};

// The one way the program writes a file of the user's. The content, made whole in memory, goes
// into a new file beside the target (made exclusively, never through a link), every write, the
// flush and the fsync checked and the size read back; only then is it renamed over the target and
// the folder synced. A failure leaves the old file as it was, byte for byte, and no scratch file.
// A link at the target is kept: the file it leads to is written. The folder is never made here: a
// folder removed under the program is reported, not made up again. A file replaced gets a
// modification time after the old one's, so that a reader that tells a change by time and size
// (Qt's settings) sees it, however soon it follows.
class FileWriter
{
public:
    enum Permissions {
        UsualPermissions, // a new file gets 0666 less the umask
        OwnerOnly         // a new file gets 0600 (keys, passwords)
    };

    // An existing file keeps its permissions.
    static FileWriteResult write(const QString &path, const QByteArray &content,
                                 Permissions permissions = UsualPermissions);

    // The file at `source`, read whole, written to `target` as write() does; refused when there
    // is a file (or a link) at `target` already, as a copy never replaces one.
    static FileWriteResult copy(const QString &source, const QString &target);

    // The name of the scratch file first tried for `fileName` (another is taken when it exists).
    static QString scratchName(const QString &fileName);
    // Whether `fileName` is the name of a scratch file of this writer.
    static bool isScratchName(const QString &fileName);

    // Removes the scratch files of this writer that a kill left in `folder` (its own names only,
    // ordinary files, not in sub-folders); how many went.
    static int removeScratchFiles(const QString &folder);

    // Why a write at `path` failed with `error`, in words.
    static QString reasonFor(int error, const QString &path);
};

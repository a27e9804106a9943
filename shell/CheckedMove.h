#pragma once

#include "shell/FileWriter.h"

#include <QCoreApplication>
#include <QString>

// Moves a user's file, link or folder to a new name, whole or not at all. On one file system it
// is a rename. Across file systems it is a copy: every file through the one writer (written,
// synced, its size checked) and read back against what was read, links made again as links, and
// the original removed only once the whole copy is in place. On failure the original is as it
// was and nothing is left at the new name, and the reason is given in words.
class CheckedMove
{
    Q_DECLARE_TR_FUNCTIONS(CheckedMove)

public:
    enum Outcome {
        Moved,
        NotMoved,   // the original as it was, nothing at the new name
        OriginalLeft // the copy is whole at the new name, but the original could not be removed whole
    };
    struct Result
    {
        Outcome outcome = NotMoved;
        bool copied = false; // it went by a copy, not by a rename
        QString reason;      // why not, for NotMoved and OriginalLeft
        bool ok() const { return outcome == Moved; }
    };

    // The largest single file that is copied; a larger one is not moved across file systems
    // (it would be read whole on the way).
    static constexpr qint64 largestCopy = qint64(256) << 20;

    // Moves `from`, inside `fromFolder`, to `to`, inside `toFolder` (both by ContainedFileRemoval's
    // rule). Nothing may be at `to`; its folder must exist.
    static Result move(const QString &from, const QString &fromFolder, const QString &to, const QString &toFolder);

    // The one writer, for a new file that belongs with a move (the trash's note); under the test
    // hook below it takes the room of the other file system.
    static FileWriteResult write(const QString &path, const QByteArray &content);

    // For tests, a second file system without mounting one: what lies under `root` is on a file
    // system of its own (a rename into or out of it fails as across file systems) with `room`
    // bytes free from now on for what is written into it; a write that does not fit fails as on a
    // full disk. A negative room is ample; an empty root ends it.
    static void setOtherFileSystemForTest(const QString &root, qint64 room = -1);
};

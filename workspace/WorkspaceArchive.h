#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

// The single-file form of a workspace: an SQLite database with one row per chart file and the
// screenshot. Watch lists, tickets and news feeds stay behind.
enum WorkspaceArchiveResult {
    WorkspaceArchiveDone = 0,
    WorkspaceArchiveCannotOpen = 1,       // import: the archive cannot be opened
    WorkspaceArchiveCannotCreate = 2,     // export: the archive cannot be opened or created
    WorkspaceArchiveIncompatible = 3,     // import: another user version
    WorkspaceArchiveNotAWorkspace = 4,    // import: another program's database
    WorkspaceArchiveWriteFailed = 5,      // export: a statement or the file failed
    WorkspaceArchiveUnpackFailed = 6,     // import: a file could not be written to the folder
    WorkspaceArchiveBeyondBounds = 7,     // import: refused at a bound, which the reason names
    WorkspaceArchiveCancelled = 8,        // import: stopped by the user or the program's end
};

// What an import may read and write at most. An archive is outside input: a view, a table with
// a default value or a crafted count makes a small file claim gigabytes.
struct WorkspaceArchiveLimits
{
    int entries = 1000;
    qint64 entrySize = 64 * 1024 * 1024;
    qint64 totalSize = 256 * 1024 * 1024;
    // The entries together against the archive's own bytes: SQLite keeps a blob as it is, so a
    // real archive stays below one.
    int ratio = 4;
    // Time spent inside SQLite, so a slow disk's writes do not count.
    int readMilliseconds = 30000;
};

// What an import came to.
struct WorkspaceArchiveOutcome
{
    int result = WorkspaceArchiveDone;
    // Why, in words, when it failed.
    QString reason;
    // The entries left out, each as "name (why)".
    QStringList dropped;
    // The files written, by name.
    QStringList written;
};

// Steers an import from another thread: a request to stop, and where each step is reported.
struct WorkspaceArchiveControl
{
    std::atomic<bool> cancelled{false};
    // Called on the import's thread with the entries written and the entries to write.
    std::function<void(int done, int total)> progress;
    // Called on the import's thread before each entry is written (tests hold it there).
    std::function<void(int entry)> beforeEntry;
};


// Writes a fresh archive of the folder's charts and screenshot, replacing the file only when
// complete. Why it failed, in words, into *reason when one is known.
int exportWorkspaceArchive(const QString &folder, const QString &archive, QString *reason = nullptr);
// Unpacks an archive into an existing folder: only "*.chart" and "screenshot.png" entries of
// plain names and bounded size; anything else is skipped. Every file is written through the
// writer; why the first that failed did, into *reason.
int importWorkspaceArchive(const QString &archive, const QString &folder, QString *reason = nullptr);
// The same within bounds, from the file `archive`; what was written stays only when it is done.
WorkspaceArchiveOutcome unpackWorkspaceArchive(const QString &archive, const QString &folder,
                                               const WorkspaceArchiveLimits &limits = WorkspaceArchiveLimits(),
                                               WorkspaceArchiveControl *control = nullptr);
// The same from an archive's bytes held in memory.
WorkspaceArchiveOutcome unpackWorkspaceArchiveBytes(const QByteArray &archive, const QString &folder,
                                                    const WorkspaceArchiveLimits &limits = WorkspaceArchiveLimits(),
                                                    WorkspaceArchiveControl *control = nullptr);
// The entries left out, for a message: the first `shown`, then "and N more".
QString workspaceArchiveDroppedText(const QStringList &dropped, int shown = 10);
QString workspaceArchiveErrorString(int code, const QString &first, const QString &second);

namespace WorkspaceArchive {
// The largest entry unpacked; chart files with many drawings stay far below it.
constexpr qint64 maximumEntrySize = 64 * 1024 * 1024;
static_assert(maximumEntrySize == WorkspaceArchiveLimits().entrySize, "one bound of an entry's size");
constexpr int applicationId = 1421298900;
// Whether an entry of that name may be unpacked.
bool isAcceptedEntryName(const QString &name);
// Why an entry of that name is not unpacked, in words; empty when it is.
QString entryNameRefusal(const QString &name);
// The script studies (file names) that the folder's chart files attach.
QStringList scriptStudies(const QString &folder);
// Takes the script studies out of the folder's chart files; false, with the reason, when a
// chart file that attaches one could not be changed.
bool removeScriptStudies(const QString &folder, QString *reason = nullptr);
} // namespace WorkspaceArchive

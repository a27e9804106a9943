#pragma once

#include <QString>
#include <QStringList>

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
};

// Writes a fresh archive of the folder's charts and screenshot, replacing the file only when
// complete. Why it failed, in words, into *reason when one is known.
int exportWorkspaceArchive(const QString &folder, const QString &archive, QString *reason = nullptr);
// Unpacks an archive into an existing folder: only "*.chart" and "screenshot.png" entries of
// plain names and bounded size; anything else is skipped. Every file is written through the
// writer; why the first that failed did, into *reason.
int importWorkspaceArchive(const QString &archive, const QString &folder, QString *reason = nullptr);
QString workspaceArchiveErrorString(int code, const QString &first, const QString &second);

namespace WorkspaceArchive {
// The largest entry unpacked; chart files with many drawings stay far below it.
constexpr qint64 maximumEntrySize = 64 * 1024 * 1024;
constexpr int applicationId = 1421298900;
// Whether an entry of that name may be unpacked.
bool isAcceptedEntryName(const QString &name);
// The script studies (file names) that the folder's chart files attach.
QStringList scriptStudies(const QString &folder);
// Takes the script studies out of the folder's chart files; false, with the reason, when a
// chart file that attaches one could not be changed.
bool removeScriptStudies(const QString &folder, QString *reason = nullptr);
} // namespace WorkspaceArchive

#pragma once

#include <QString>

// The one way the program deletes or moves aside a file or folder. The path must be exact
// (absolute, not empty, not "." or "/") and lie strictly inside the folder it is asked to stay
// in, with no link on the way that leads out of it; anything else is refused and nothing on
// disk changes. A path that is itself a link is removed as a link: its target is never
// touched. So a folder that went missing, an invalid model index (whose path is empty) or a
// link to elsewhere can never turn a removal into one of the working folder or of "/".
class ContainedFileRemoval
{
public:
    // Why path may not be removed or renamed within folder; empty when it may.
    static QString refusal(const QString &path, const QString &folder);

    // Removes a file (or a link). Fails when path is a folder.
    static bool removeFile(const QString &path, const QString &folder, QString *error = nullptr);
    // Removes a folder with everything in it; links inside are removed, never followed. A file
    // is removed too, so callers that only know a name need not look first.
    static bool removeFolder(const QString &path, const QString &folder, QString *error = nullptr);
    // Renames path to newPath, both inside folder. Fails when newPath exists.
    static bool rename(const QString &path, const QString &newPath, const QString &folder,
                       QString *error = nullptr);
};

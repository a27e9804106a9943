#pragma once

#include <QString>

// Copies the files and sub-folders of source into target, never replacing anything: a file or
// sub-folder that target already holds is left as it is (a sub-folder with its content).
// Folders reached through links are not followed, so a link loop cannot make the copy endless.
// Returns false when a file or folder that should have been made could not be.
bool copyFolderContents(const QString &source, const QString &target);

#pragma once

#include <QString>

// The user's folders of scripts, studies, templates and watch lists: copies that never replace
// a file, and names for clones.
namespace LibraryFiles {

// "<folder>/<base> (k)<.suffix>" (a file) or "<folder>/<name> (k)" (a folder) for the first
// k from 2 upwards that does not exist.
QString cloneTarget(const QString &folder, const QString &name, bool isFolder);
// Copies a file into the folder under its own name unless a file of that name is there.
// Returns the new path, or empty (with the reason) when nothing was copied.
QString install(const QString &source, const QString &folder, QString *error = nullptr);

} // namespace LibraryFiles

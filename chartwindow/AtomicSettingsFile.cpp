/*
 * Builds an INI file in memory through an IniEdit and turns a failed commit into a message naming
 * the file.
 */
#include "chartwindow/AtomicSettingsFile.h"

#include <QDir>

AtomicSettingsFile::AtomicSettingsFile(const QString &path) : m_path(path), m_edit(path, IniEdit::Anew)
{
}

bool AtomicSettingsFile::commit(QString *error)
{
    const FileWriteResult written = m_edit.commit();
    // The message is made only for a caller that passed a string; the result tells of failure
    // either way.
    if (!written.ok && error)
        *error = QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(m_path), written.reason);
    return written.ok;
}

/*
 * Detects that the profile folder was removed or replaced during the run and puts the last good
 * settings back. An open descriptor stands for the folder of the start, and isHeldFolder()
 * compares it with what the path names now. While they match, each change of the config file
 * refreshes the remembered text and values; once they differ, the memory is frozen until
 * restoreIfGone() has used it and taken hold of the new folder.
 */
#include "shell/ProfileFolderGuard.h"

#include "shell/FileWriter.h"
#include "shell/IniEdit.h"
#include "shell/SettingsFileCheck.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

ProfileFolderGuard::ProfileFolderGuard(const QString &folder, const QString &configFile, QObject *parent)
    : QObject(parent)
    , m_folder(folder)
    , m_config(configFile)
{
    // Must come before remember(), which does nothing while no folder is held.
    hold();
    // A change (the login saved, the user's own edit) and the replacement by a rename alike.
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &ProfileFolderGuard::remember);
    remember();
}

ProfileFolderGuard::~ProfileFolderGuard()
{
    if (m_held >= 0)
        ::close(m_held);
}

void ProfileFolderGuard::hold()
{
    if (m_held >= 0)
        ::close(m_held);
    m_held = ::open(QFile::encodeName(m_folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

bool ProfileFolderGuard::isHeldFolder() const
{
    struct stat held;
    // With nothing to compare, the folder counts as unchanged, so restoreIfGone() never acts on a
    // guess.
    if (m_held < 0 || ::fstat(m_held, &held) != 0)
        return true;
    struct stat now;
    // A removed directory that is still open can be left with a link count of 0; a failing stat()
    // means that the path leads nowhere now.
    if (held.st_nlink == 0 || ::stat(QFile::encodeName(m_folder).constData(), &now) != 0)
        return false;
    return held.st_dev == now.st_dev && held.st_ino == now.st_ino;
}

void ProfileFolderGuard::remember()
{
    // A folder made again holds nothing of the user's settings yet: what was seen before stays.
    if (m_held < 0 || !isHeldFolder())
        return;
    const QFileInfo info(m_config);
    if (!info.isFile())
        return;
    // The watcher drops a file that is removed or replaced by a rename, so the path is added again
    // here.
    if (!m_watcher.files().contains(m_config))
        m_watcher.addPath(m_config);
    if (info.size() > SettingsFileCheck::maximumSize)
        return;
    QFile file(m_config);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // One byte over the limit is asked for, so a file that grew after the size check is noticed
    // and not kept cut short.
    const QByteArray text = file.read(SettingsFileCheck::maximumSize + 1);
    // Only a file Qt reads whole is kept to be written back.
    if (text.size() > SettingsFileCheck::maximumSize || !SettingsFileCheck::problemOfFile(m_config, text).isEmpty())
        return;
    QMap<QString, QVariant> values;
    const QSettings settings(m_config, QSettings::IniFormat);
    for (const QString &key : settings.allKeys())
        values.insert(key, settings.value(key));
    m_text = text;
    m_values = values;
}

QString ProfileFolderGuard::restoreIfGone()
{
    if (isHeldFolder())
        return QString();
    const QString shown = QDir::toNativeSeparators(m_folder);
    const QString name = QCoreApplication::applicationName();
    if (!QDir().mkpath(m_folder)) {
        ::close(m_held);
        // With no folder held, isHeldFolder() is true from now on, so later calls stay silent.
        m_held = -1;
        return tr("The profile folder %1 had gone while %2 ran and cannot be made again: the settings of this run "
                  "are not saved.")
            .arg(shown, name);
    }
    FileWriteResult written;
    written.ok = true;
    const QFileInfo info(m_config);
    // A dangling link does not exist but is a link: it goes to the last branch and is not taken
    // for a missing file.
    if (!info.exists() && !info.isSymLink()) {
        if (!m_text.isEmpty())
            written = FileWriter::write(m_config, m_text);
    } else if (info.isFile() && info.size() == 0) {
        if (!m_text.isEmpty())
            written = FileWriter::write(m_config, m_text);
    } else {
        // Written since the folder was made again: what it lacks of the settings seen before is
        // added, what it holds stays.
        IniEdit edit(m_config);
        if (edit.problem().isEmpty()) {
            QSettings &settings = *edit.settings();
            const QStringList present = settings.allKeys();
            for (auto it = m_values.constBegin(); it != m_values.constEnd(); ++it) {
                if (!present.contains(it.key()))
                    settings.setValue(it.key(), it.value());
            }
            written = edit.commit();
        } else {
            written.ok = false;
            written.reason = edit.problem();
        }
    }
    // The new folder must be held first: against the old descriptor remember() would refuse to
    // read.
    hold();
    remember();
    if (!written.ok)
        return tr("The profile folder %1 had gone while %2 ran and was made again; the settings could not be "
                  "written into it again: %3")
            .arg(shown, name, written.reason);
    return tr("The profile folder %1 had gone while %2 ran and was made again; the settings, the saved login "
              "included, were written into it again.")
        .arg(shown, name);
}

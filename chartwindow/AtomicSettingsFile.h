#pragma once

#include <QString>

#include <memory>

class QSettings;
class QTemporaryFile;

// An INI file written anew: the settings go to a scratch file beside the target, and commit()
// replaces the target with it in one step. Keys of an earlier version of the file are gone,
// and a failed write leaves the earlier file as it was.
class AtomicSettingsFile
{
public:
    explicit AtomicSettingsFile(const QString &path);
    ~AtomicSettingsFile();

    // Null when no scratch file could be made (see commit's error).
    QSettings *settings() const { return m_settings.get(); }
    bool commit(QString *error = nullptr);

private:
    QString m_path;
    std::unique_ptr<QTemporaryFile> m_scratch;
    std::unique_ptr<QSettings> m_settings;
    QString m_error;
};

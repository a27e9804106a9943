#pragma once

#include <QByteArray>
#include <QFileSystemWatcher>
#include <QMap>
#include <QObject>
#include <QString>
#include <QVariant>

// Keeps what the program last saw of config.ini (read again whenever the file changes), so that
// a profile folder removed while the program runs does not come back at the close with a
// config.ini of only the keys the close writes: the saved login and every other setting go back
// into it, and the user is told once.
class ProfileFolderGuard : public QObject
{
    Q_OBJECT

public:
    ProfileFolderGuard(const QString &folder, const QString &configFile, QObject *parent = nullptr);
    ~ProfileFolderGuard() override;

    // Reads config.ini again as it is now, while the folder is the one of the start.
    void remember();
    // The text of config.ini last seen.
    QByteArray rememberedText() const { return m_text; }

    // When the folder was removed (and perhaps made again by now) since the start: makes it
    // again, puts the settings last seen back into config.ini (the whole file when it is missing
    // or empty, else the keys it lacks) and says so in words. Empty when the folder is the one
    // of the start, and once told: the folder of now is then the one kept.
    QString restoreIfGone();

private:
    // Whether the folder at the path is still the one held open (true when none is held).
    bool isHeldFolder() const;
    void hold();

    QString m_folder;
    QString m_config;
    // The folder, held open: its inode cannot be taken by one made again under the same name.
    int m_held = -1;
    QByteArray m_text;
    QMap<QString, QVariant> m_values;
    QFileSystemWatcher m_watcher;
};

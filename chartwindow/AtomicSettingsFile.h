#pragma once

#include "shell/IniEdit.h"

#include <QString>

class QSettings;

// An INI file written anew: the settings are made in memory and commit() puts them in place
// through FileWriter in one step. Keys of an earlier version of the file are gone, and a failed
// write leaves the earlier file as it was.
class AtomicSettingsFile
{
public:
    explicit AtomicSettingsFile(const QString &path);

    QSettings *settings() const { return m_edit.settings(); }
    bool commit(QString *error = nullptr);

private:
    QString m_path;
    IniEdit m_edit;
};

#pragma once

#include <QString>

// config.ini under the same net as the documents: while a group of it is applied to the windows
// (their places, the pane sizes), the read is named in the running-script record by a name of
// its own (the file's path with the group in brackets). A start that finds a crash ended such a
// read takes that group alone out of config.ini, the whole file kept beside it first, so the
// login and every other setting stay and the group's defaults are used.
class ConfigGroupSetAside
{
public:
    // The name the read of `group` of the settings file at `configPath` goes by in the record.
    static QString readName(const QString &configPath, const QString &group);
    // The group a name readName() made for the file at `configPath` stands for; empty for any
    // other name.
    static QString groupOf(const QString &name, const QString &configPath);

    // Takes `group` out of the file at `configPath` after a copy of the whole file was kept
    // beside it as "<name>.unreadable-<date>-<time>"; `crashed` says whether a crash ended
    // the read. What to tell the user, in words.
    static QString setAside(const QString &configPath, const QString &group, bool crashed);
};

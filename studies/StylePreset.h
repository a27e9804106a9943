#pragma once

#include <QBrush>
#include <QJsonObject>
#include <QPen>
#include <QString>

#include <optional>

class QSettings;

// A saved set of format-bar values; each part is optional. Written as JSON, read as JSON or as
// the older INI form.
struct StylePreset
{
    std::optional<QPen> pen;
    std::optional<QBrush> brush;
    std::optional<bool> extendLeft;
    std::optional<bool> extendRight;

    // The "stylePreset" object (version 1).
    QJsonObject toJson() const;
    // Reads a file's whole document; nullopt unless it holds a version-1 "stylePreset".
    static std::optional<StylePreset> fromJsonDocument(const QByteArray &data);
    void writeIni(QSettings &settings) const;
    static std::optional<StylePreset> fromIni(QSettings &settings);

    // Reads a preset file by its suffix (".ini" as INI, anything else as JSON). An INI file is
    // checked whole first, as every settings file of the user's is: Qt builds whatever a stored
    // value describes. Why a file is no preset, in words, into *error.
    static std::optional<StylePreset> readFile(const QString &path, QString *error = nullptr);
    // Writes the JSON form, replacing the file atomically; false when it cannot be written.
    // Why it could not, in *error.
    bool writeJsonFile(const QString &path, QString *error = nullptr) const;
    // Writes the INI form anew; false, with *error, when it cannot be written.
    bool writeIniFile(const QString &path, QString *error = nullptr) const;
};

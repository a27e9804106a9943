#pragma once

#include "chart/drawings/StyledLevel.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <optional>

// A named level list saved as "<name>.json" in the level preset folder: the levels and whether
// each line keeps its own stroke.
struct LevelPreset
{
    bool perLineColors = true;
    QVector<StyledLevel> levels;
    // False when the file held no level array: loading then keeps the rows as they are.
    bool hasLevels = true;

    // The document: {"levelsPreset": {"levels", "perLineColors", "version": 1}}, indented,
    // every object's keys in alphabetical order.
    QByteArray toJson() const;
    // Nullopt, with the reason, unless the data holds a version-1 preset.
    static std::optional<LevelPreset> fromJson(const QByteArray &data, QString *error = nullptr);
    static std::optional<LevelPreset> readFile(const QString &path, QString *error = nullptr);
    // Replaces the file atomically: a failed write leaves the old file as it was.
    bool writeFile(const QString &path, QString *error = nullptr) const;

    // The folder of the level presets, created when missing.
    static QString folder();
    // The file a typed name saves to: ".json" appended unless the name ends so.
    static QString filePath(const QString &name);
};

/*
 * Turns a level preset into a JSON document and back, and places it in the preset folder.
 * writeFile passes the output of toJson to FileWriter; readFile hands the file's bytes to
 * fromJson, which checks the syntax first, then the version, and only then reads the contents.
 * Failures come back as nullopt or false, with a translated reason when the caller supplied an
 * error string.
 */
#include "studies/LevelPreset.h"

#include "shell/FileWriter.h"
#include "shell/Folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// LevelPreset is no QObject and has no tr() of its own, so this function supplies one with a fixed
// translation context.
QString tr(const char *text)
{
    return QCoreApplication::translate("LevelPreset", text);
}

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

} // namespace

QByteArray LevelPreset::toJson() const
{
    QJsonObject preset;
    preset.insert(QStringLiteral("version"), 1);
    preset.insert(QStringLiteral("perLineColors"), perLineColors ? 1 : 0);
    preset.insert(QStringLiteral("levels"), styledLevelsToJson(levels));
    QJsonObject document;
    document.insert(QStringLiteral("levelsPreset"), preset);
    // QJsonObject keeps its keys sorted, so the file lists them alphabetically.
    return QJsonDocument(document).toJson(QJsonDocument::Indented);
}

std::optional<LevelPreset> LevelPreset::fromJson(const QByteArray &data, QString *error)
{
    QJsonParseError parse;
    const QJsonDocument document = QJsonDocument::fromJson(data, &parse);
    if (parse.error != QJsonParseError::NoError) {
        setError(error, tr("The file is no JSON document (%1).").arg(parse.errorString()));
        return std::nullopt;
    }
    const QJsonObject preset = document.object().value(QStringLiteral("levelsPreset")).toObject();
    // A missing version or one that is no number reads as 0 and is refused, so the text "1" fails
    // where the number 1 passes.
    const double version = preset.value(QStringLiteral("version")).toDouble(0);
    if (version != 1) {
        setError(error, preset.isEmpty() ? tr("The file holds no level preset.")
                                         : tr("Level presets of version %1 cannot be read; only version 1 can.")
                                               .arg(preset.value(QStringLiteral("version")).toVariant().toString()));
        return std::nullopt;
    }
    LevelPreset result;
    // Written as a number; anything else (even a JSON true) counts as 0.
    result.perLineColors = preset.value(QStringLiteral("perLineColors")).toDouble(0) != 0;
    const QJsonValue levels = preset.value(QStringLiteral("levels"));
    // Keeps a missing array apart from an empty one: [] gives hasLevels true with no levels, while
    // an absent key gives false.
    result.hasLevels = levels.isArray();
    if (result.hasLevels)
        result.levels = styledLevelsFromJson(levels.toArray());
    return result;
}

std::optional<LevelPreset> LevelPreset::readFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, tr("Cannot open %1: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
        return std::nullopt;
    }
    return fromJson(file.readAll(), error);
}

bool LevelPreset::writeFile(const QString &path, QString *error) const
{
    const FileWriteResult written = FileWriter::write(path, toJson());
    if (!written.ok)
        setError(error, tr("Cannot write %1: %2").arg(QDir::toNativeSeparators(path), written.reason));
    return written.ok;
}

QString LevelPreset::folder()
{
    const QString path = dataDir(QStringLiteral("presets/levels"));
    QDir().mkpath(path);
    return path;
}

QString LevelPreset::filePath(const QString &name)
{
    QString fileName = name;
    // The test is case-sensitive: "fib" becomes "fib.json", "fib.json" stays, and "fib.JSON"
    // becomes "fib.JSON.json".
    if (!fileName.endsWith(QLatin1String(".json")))
        fileName += QStringLiteral(".json");
    return QDir(folder()).filePath(fileName);
}

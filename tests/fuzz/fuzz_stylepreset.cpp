// Any text as a style preset file, JSON or the older INI form: a preset read is written in
// either form and read again to the same preset; a text that is no preset is left as it was.

#include "FuzzSupport.h"

#include "studies/StylePreset.h"

#include <QJsonDocument>

namespace {

QString shown(const StylePreset &preset)
{
    return QString::fromUtf8(QJsonDocument(preset.toJson()).toJson(QJsonDocument::Compact));
}

void checkWrittenAs(const StylePreset &preset, const QString &path, bool ini)
{
    QString error;
    const bool written = ini ? preset.writeIniFile(path, &error) : preset.writeJsonFile(path, &error);
    fuzz::check(written, ini ? "a preset read cannot be written as INI" : "a preset read cannot be written as JSON",
                error);
    // Written in place of the last input's: never the same file to Qt's cache of INI files.
    fuzz::newStamp(path);
    const std::optional<StylePreset> again = StylePreset::readFile(path);
    fuzz::check(bool(again), ini ? "the program's own INI preset is refused" : "the program's own JSON preset is refused",
                QString::fromUtf8(fuzz::readFile(path)));
    fuzz::check(again->toJson() == preset.toJson(),
                ini ? "an INI preset written and read again is another preset"
                    : "a JSON preset written and read again is another preset",
                [&] { return shown(preset) + QStringLiteral("\n----\n") + shown(*again); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    const QByteArray text = fuzz::bytes(data, size);
    // Odd sizes as the INI form, even ones as JSON: each reader sees every input shape.
    const QString path = fuzz::inPlaceFile(size % 2 ? QStringLiteral("mine.ini") : QStringLiteral("mine.json"), text);
    const std::optional<StylePreset> preset = StylePreset::readFile(path);
    fuzz::check(fuzz::readFile(path) == text, "reading a preset changed its file");
    if (!preset)
        return 0;
    checkWrittenAs(*preset, fuzz::inPlacePath(QStringLiteral("saved.json")), false);
    checkWrittenAs(*preset, fuzz::inPlacePath(QStringLiteral("saved.ini")), true);
    return 0;
}

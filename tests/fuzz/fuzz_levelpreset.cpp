// Any text as a level preset file (Fibonacci levels): refused with a reason, or a preset that
// is written and read again to the same document.

#include "FuzzSupport.h"

#include "studies/LevelPreset.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 256 * 1024)
        return 0;
    const QByteArray text = fuzz::bytes(data, size);
    const fuzz::InputFile input = fuzz::inputFile(QStringLiteral("mine.json"), text);
    const QString &folder = input.folder;
    const QString &path = input.path;
    QString error;
    const std::optional<LevelPreset> preset = LevelPreset::readFile(path, &error);
    if (!preset) {
        fuzz::check(!error.isEmpty(), "a preset refused without a reason");
        fuzz::check(fuzz::readFile(path) == text, "a refused preset file was changed");
        return 0;
    }
    const QString saved = folder + QStringLiteral("/saved.json");
    fuzz::check(preset->writeFile(saved, &error), "a preset read cannot be written", error);
    const std::optional<LevelPreset> again = LevelPreset::readFile(saved, &error);
    fuzz::check(bool(again), "the program's own preset is refused", error);
    fuzz::check(again->toJson() == preset->toJson(), "the program's own preset reads as another preset",
                QString::fromUtf8(preset->toJson() + "\n----\n" + again->toJson()));
    return 0;
}

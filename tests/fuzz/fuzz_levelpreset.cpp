// Any text as a level preset file (Fibonacci levels): refused with a reason, or a preset that
// is written and read again to the same document. The file's bytes are read from memory
// through the reader the file goes to; one input in 64 (by its hash, so a replay does the
// same) also goes through the files, which must read as the bytes do.

#include "FuzzSupport.h"

#include "studies/LevelPreset.h"

#include <QHash>

namespace {

void throughFiles(const QByteArray &text, const std::optional<LevelPreset> &inMemory)
{
    const fuzz::InputFile input = fuzz::inputFile(QStringLiteral("mine.json"), text);
    QString error;
    const std::optional<LevelPreset> preset = LevelPreset::readFile(input.path, &error);
    fuzz::check(bool(preset) == bool(inMemory), "a preset file reads otherwise than its bytes", error);
    if (!preset) {
        fuzz::check(!error.isEmpty(), "a preset refused without a reason");
        fuzz::check(fuzz::readFile(input.path) == text, "a refused preset file was changed");
        return;
    }
    fuzz::check(preset->toJson() == inMemory->toJson(), "a preset file reads otherwise than its bytes");
    const QString saved = input.folder + QStringLiteral("/saved.json");
    fuzz::check(preset->writeFile(saved, &error), "a preset read cannot be written", error);
    const std::optional<LevelPreset> again = LevelPreset::readFile(saved, &error);
    fuzz::check(bool(again), "the program's own preset file is refused", error);
    fuzz::check(again->toJson() == preset->toJson(), "the program's own preset file reads as another preset");
}

} // namespace

VANTOREL_FUZZ_APPLICATION_BEFORE_FIRST_INPUT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 256 * 1024)
        return 0;
    const QByteArray text = fuzz::bytes(data, size);
    QString error;
    const std::optional<LevelPreset> preset = LevelPreset::fromJson(text, &error);
    if (qHash(text) % 64 == 0)
        throughFiles(text, preset);
    if (!preset) {
        fuzz::check(!error.isEmpty(), "a preset refused without a reason");
        return 0;
    }
    // What writeFile puts down, read again.
    const QByteArray written = preset->toJson();
    const std::optional<LevelPreset> again = LevelPreset::fromJson(written, &error);
    fuzz::check(bool(again), "the program's own preset is refused", error);
    if (again->toJson() != written)
        fuzz::fail("the program's own preset reads as another preset",
                   QString::fromUtf8(written + "\n----\n" + again->toJson()));
    return 0;
}

// Any text as a swatches file the user loads into the colour palette: refused with a reason and
// the palette as it was, or every slot gets a colour, and the palette saved and loaded again is
// the same palette.

#include "FuzzSupport.h"

#include "studies/Swatches.h"

#include <QColorDialog>

namespace {

QVector<QRgb> palette()
{
    QVector<QRgb> out;
    for (int i = 0; i < QColorDialog::customCount(); ++i)
        out.append(QColorDialog::customColor(i).rgba());
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    const QString path = fuzz::inPlaceFile(QStringLiteral("mine.swatches"), fuzz::bytes(data, size));
    applySwatches();
    const QVector<QRgb> defaults = palette();
    if (!loadSwatches(path).isEmpty()) {
        fuzz::check(palette() == defaults, "a refused swatches file changed the palette");
        return 0;
    }
    const QVector<QRgb> loaded = palette();
    for (QRgb rgb : loaded)
        fuzz::check(qAlpha(rgb) == 255, "a slot is not opaque");
    // Saved as a new file, as the save of a new name: the last input's goes first.
    const QString saved = fuzz::inPlacePath(QStringLiteral("saved.swatches"));
    QFile::remove(saved);
    fuzz::check(saveSwatches(saved).ok, "the palette cannot be saved");
    fuzz::newStamp(saved);
    applySwatches();
    fuzz::check(loadSwatches(saved).isEmpty(), "the program's own swatches file is refused");
    fuzz::check(palette() == loaded, "the palette saved and loaded again is another palette");
    return 0;
}

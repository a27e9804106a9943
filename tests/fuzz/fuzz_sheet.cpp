// Any text as a spreadsheet's grid file (.tab) and script (.js): the grid read, written back and
// read again gives the same cells, and the script stays as it was.

#include "FuzzSupport.h"

#include "scripting/SheetFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 256 * 1024)
        return 0;
    fuzz::application();
    const QByteArray input = fuzz::bytes(data, size);
    // Before the first NUL the grid, after it the script.
    const int cut = input.indexOf('\0');
    const QByteArray grid = cut < 0 ? input : input.left(cut);
    const QByteArray script = cut < 0 ? QByteArray() : input.mid(cut + 1);
    const QString folder = fuzz::freshFolder();
    fuzz::check(fuzz::writeFile(folder + QStringLiteral("/mine.tab"), grid), "no scratch file");
    if (cut >= 0)
        fuzz::check(fuzz::writeFile(folder + QStringLiteral("/mine.js"), script), "no scratch file");
    SheetFile::Content content;
    QString error;
    if (!SheetFile::read(folder + QStringLiteral("/mine.tab"), &content, &error)) {
        fuzz::check(!error.isEmpty(), "a sheet refused without a reason");
        return 0;
    }
    fuzz::check(content.hasScript == (cut >= 0), "a sheet's script was lost or made up");
    int columns = 0;
    for (const QStringList &row : content.rows)
        columns = qMax(columns, int(row.size()));
    const QString text = SheetFile::gridText(content.rows.size(), columns, [&](int r, int c) {
        return c < content.rows.at(r).size() ? content.rows.at(r).at(c) : QString();
    });
    const QString saved = folder + QStringLiteral("/saved.tab");
    fuzz::check(SheetFile::write(saved, text, content.script, &error), "a sheet read cannot be written", error);
    SheetFile::Content again;
    fuzz::check(SheetFile::read(saved, &again, &error), "the program's own sheet is refused", error);
    fuzz::check(again.script == content.script, "a sheet's script changed on the way");
    fuzz::check(again.rows.size() == content.rows.size(), "a sheet's rows changed on the way");
    for (int r = 0; r < again.rows.size(); ++r) {
        for (int c = 0; c < columns; ++c) {
            const QString before = c < content.rows.at(r).size() ? content.rows.at(r).at(c) : QString();
            const QString after = c < again.rows.at(r).size() ? again.rows.at(r).at(c) : QString();
            fuzz::check(before == after, "a sheet's cell changed on the way", before + QStringLiteral(" / ") + after);
        }
    }
    return 0;
}

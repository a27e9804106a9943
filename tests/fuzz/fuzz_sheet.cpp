// Any text as a spreadsheet's grid file (.tab) and script (.js): the grid read, written back and
// read again gives the same cells, and the script stays as it was. The files' bytes are read
// from memory through the reader's own parse; one input in 64 (by its hash, so a replay
// does the same) also goes through the files, where a missing .js is no script.

#include "FuzzSupport.h"

#include "scripting/ScriptFiles.h"
#include "scripting/SheetFile.h"

#include <QHash>

namespace {

void checkSame(const SheetFile::Content &content, const SheetFile::Content &again, int columns)
{
    fuzz::check(again.script == content.script, "a sheet's script changed on the way");
    fuzz::check(again.rows.size() == content.rows.size(), "a sheet's rows changed on the way");
    for (int r = 0; r < again.rows.size(); ++r) {
        for (int c = 0; c < columns; ++c) {
            const QString before = c < content.rows.at(r).size() ? content.rows.at(r).at(c) : QString();
            const QString after = c < again.rows.at(r).size() ? again.rows.at(r).at(c) : QString();
            if (before != after)
                fuzz::fail("a sheet's cell changed on the way", before + QStringLiteral(" / ") + after);
        }
    }
}

int columnsOf(const SheetFile::Content &content)
{
    int columns = 0;
    for (const QStringList &row : content.rows)
        columns = qMax(columns, int(row.size()));
    return columns;
}

QString gridOf(const SheetFile::Content &content, int columns)
{
    return SheetFile::gridText(content.rows.size(), columns, [&](int r, int c) {
        return c < content.rows.at(r).size() ? content.rows.at(r).at(c) : QString();
    });
}

void throughFiles(const QByteArray &grid, const QByteArray &script, bool withScript)
{
    fuzz::application();
    const QString folder = fuzz::freshFolder();
    fuzz::check(fuzz::writeFile(folder + QStringLiteral("/mine.tab"), grid), "no scratch file");
    if (withScript)
        fuzz::check(fuzz::writeFile(folder + QStringLiteral("/mine.js"), script), "no scratch file");
    SheetFile::Content content;
    QString error;
    if (!SheetFile::read(folder + QStringLiteral("/mine.tab"), &content, &error)) {
        fuzz::check(!error.isEmpty(), "a sheet refused without a reason");
        return;
    }
    fuzz::check(content.hasScript == withScript, "a sheet's script was lost or made up");
    const SheetFile::Content inMemory = SheetFile::parse(grid, withScript ? &script : nullptr);
    fuzz::check(content.rows == inMemory.rows && content.script == inMemory.script,
                "a sheet reads otherwise from its files than from their bytes");
    const int columns = columnsOf(content);
    const QString saved = folder + QStringLiteral("/saved.tab");
    fuzz::check(SheetFile::write(saved, gridOf(content, columns), content.script, &error), "a sheet read cannot be written",
                error);
    SheetFile::Content again;
    fuzz::check(SheetFile::read(saved, &again, &error), "the program's own sheet is refused", error);
    checkSame(content, again, columns);
}

} // namespace

VANTOREL_FUZZ_APPLICATION_BEFORE_FIRST_INPUT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 256 * 1024)
        return 0;
    const QByteArray input = fuzz::bytes(data, size);
    // Before the first NUL the grid, after it the script.
    const int cut = input.indexOf('\0');
    const QByteArray grid = cut < 0 ? input : input.left(cut);
    const QByteArray script = cut < 0 ? QByteArray() : input.mid(cut + 1);
    const SheetFile::Content content = SheetFile::parse(grid, cut < 0 ? nullptr : &script);
    fuzz::check(content.hasScript == (cut >= 0), "a sheet's script was lost or made up");
    // What a save writes, read again.
    const int columns = columnsOf(content);
    const QByteArray savedTab = SheetFile::tabBytes(gridOf(content, columns));
    const QByteArray savedJs = ScriptFiles::encode(content.script, false);
    checkSame(content, SheetFile::parse(savedTab, &savedJs), columns);
    if (qHash(input) % 64 == 0)
        throughFiles(grid, script, cut >= 0);
    return 0;
}

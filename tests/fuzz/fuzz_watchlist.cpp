// Any text as a watch-list file: the symbols read are written and read again to the same list,
// and the list's filter matches each of its symbols.

#include "FuzzSupport.h"

#include "tables/WatchListFiles.h"

#include <QRegularExpression>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 256 * 1024)
        return 0;
    const QString folder = fuzz::inputFile(QStringLiteral("Mine"), fuzz::bytes(data, size)).folder;
    WatchListFiles files(folder);
    QStringList symbols;
    if (!files.read(QStringLiteral("Mine"), &symbols))
        return 0;
    fuzz::check(files.write(QStringLiteral("Saved"), symbols), "a list read cannot be written");
    QStringList again;
    fuzz::check(files.read(QStringLiteral("Saved"), &again), "the program's own list cannot be read");
    fuzz::check(again == symbols, "a list written and read again is another list",
                symbols.join(QLatin1Char('|')) + QStringLiteral(" / ") + again.join(QLatin1Char('|')));
    const QRegularExpression filter(QRegularExpression::anchoredPattern(WatchListFiles::filterPattern(symbols)));
    fuzz::check(filter.isValid(), "a list's filter is no pattern", filter.pattern());
    for (const QString &symbol : symbols)
        fuzz::check(filter.match(symbol).hasMatch(), "a list's filter misses one of its symbols", symbol);
    return 0;
}

// Any text as a watch-list file: the symbols read are written and read again to the same list,
// and the list's filter matches each of its symbols. Read from memory through the reader of the
// list files; one input in sixteen (picked by its bytes, so that a finding replays) also goes
// through the files of a folder, which must read the same list.

#include "FuzzSupport.h"

#include "tables/WatchListFiles.h"

#include <QBuffer>
#include <QRegularExpression>

namespace {

bool readBytes(const QByteArray &bytes, QStringList *symbols)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return WatchListFiles::readFrom(buffer, QStringLiteral("Mine"), symbols);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 256 * 1024)
        return 0;
    fuzz::application();
    const QByteArray input = fuzz::bytes(data, size);
    QStringList symbols;
    fuzz::check(readBytes(input, &symbols), "a list in memory cannot be read");
    const QByteArray text = WatchListFiles::textOf(symbols);
    QStringList again;
    fuzz::check(readBytes(text, &again), "the program's own list cannot be read");
    fuzz::check(again == symbols, "a list written and read again is another list",
                [&] { return symbols.join(QLatin1Char('|')) + QStringLiteral(" / ") + again.join(QLatin1Char('|')); });
    const QRegularExpression filter(QRegularExpression::anchoredPattern(WatchListFiles::filterPattern(symbols)));
    fuzz::check(filter.isValid(), "a list's filter is no pattern", filter.pattern());
    for (const QString &symbol : symbols)
        fuzz::check(filter.match(symbol).hasMatch(), "a list's filter misses one of its symbols", symbol);

    if (qHash(input) % 16 != 0)
        return 0;
    // The same folder for every input: the files are written anew each time.
    static const QString folder = [] {
        const QString path = fuzz::scratch() + QStringLiteral("/watchlists");
        QDir().mkpath(path);
        return path;
    }();
    fuzz::check(fuzz::writeFile(folder + QStringLiteral("/Mine"), input), "no scratch file");
    const WatchListFiles files(folder);
    QStringList read;
    fuzz::check(files.read(QStringLiteral("Mine"), &read), "a list file cannot be read");
    fuzz::check(read == symbols, "a list file reads other than its bytes in memory");
    fuzz::check(files.write(QStringLiteral("Saved"), symbols), "a list read cannot be written");
    QStringList saved;
    fuzz::check(files.read(QStringLiteral("Saved"), &saved), "the program's own list file cannot be read");
    fuzz::check(saved == symbols, "a list file written and read again is another list");
    return 0;
}

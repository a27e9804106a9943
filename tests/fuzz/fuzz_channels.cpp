// Any text as the news channel list ("feeds.tab", or a list published on the web): the channels
// read are at most the list's bound, none twice, and the list as saved, read again, is the
// same list. The save's bytes are read from memory: the writer's own path is tested apart.

#include "FuzzSupport.h"

#include "news/RssChannelData.h"

#include <QSet>
#include <QTextStream>
#include <QUrl>

namespace {

// The list as the file can hold it: the writer makes a space of a CR in a field (a published list
// read as bytes keeps the CR of its CR LF line ends), and channels that thereby become the same
// are one channel on the next read.
QList<QVariantHash> asStored(const QList<QVariantHash> &items)
{
    QList<QVariantHash> stored;
    QSet<QString> seen;
    for (QVariantHash item : items) {
        QString key;
        for (const QString &field : {QStringLiteral("title"), QStringLiteral("url")}) {
            QString text = item.value(field).toString();
            text.replace(QLatin1Char('\r'), QLatin1Char(' '));
            item.insert(field, text);
            key += text + QLatin1Char('\n');
        }
        if (seen.contains(key))
            continue;
        seen.insert(key);
        stored.append(item);
    }
    return stored;
}

// The list read afresh into one of the process's two lists (an object with its downloader costs
// more than a short list's read).
void parseAs(RssChannelData &channels, QByteArray text, bool fromWeb)
{
    while (channels.count() > 0)
        channels.removeItem(channels.count() - 1);
    QTextStream stream(&text);
    if (fromWeb)
        channels.parse(stream, QUrl(QStringLiteral("https://news.example/list/feeds.tab")));
    else
        channels.parse(stream);
}

} // namespace

VANTOREL_FUZZ_APPLICATION_BEFORE_FIRST_INPUT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 128 * 1024)
        return 0;
    fuzz::application();
    static RssChannelData channels;
    static RssChannelData again;
    // Odd sizes come as the user's file, even ones as a list from the web.
    parseAs(channels, fuzz::bytes(data, size), size % 2 == 0);
    const QList<QVariantHash> items = channels.items();
    fuzz::check(items.size() <= RssChannelData::maximumChannels, "more channels than the bound");
    QSet<QString> seen;
    for (const QVariantHash &item : items) {
        const QString key = item.value(QStringLiteral("title")).toString() + QLatin1Char('\n')
                            + item.value(QStringLiteral("url")).toString();
        fuzz::check(!seen.contains(key), "a channel is listed twice", key);
        seen.insert(key);
    }
    // What save() writes, read again as the user's file.
    const QByteArray written = channels.fileBytes();
    parseAs(again, written, false);
    if (again.items() != asStored(items))
        fuzz::fail("the saved channel list reads as another list", QString::fromUtf8(written));
    return 0;
}

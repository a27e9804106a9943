// Any text as the news channel list ("feeds.tab", or a list published on the web): the channels
// read are at most the list's bound, none twice, and the list saved and read again is the
// same list.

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 128 * 1024)
        return 0;
    fuzz::application();
    QByteArray text = fuzz::bytes(data, size);
    const QString folder = fuzz::freshFolder();
    RssChannelData channels;
    {
        QTextStream stream(&text);
        // Odd sizes come as the user's file, even ones as a list from the web.
        if (size % 2)
            channels.parse(stream);
        else
            channels.parse(stream, QUrl(QStringLiteral("https://news.example/list/feeds.tab")));
    }
    const QList<QVariantHash> items = channels.items();
    fuzz::check(items.size() <= RssChannelData::maximumChannels, "more channels than the bound");
    QSet<QString> seen;
    for (const QVariantHash &item : items) {
        const QString key = item.value(QStringLiteral("title")).toString() + QLatin1Char('\n')
                            + item.value(QStringLiteral("url")).toString();
        fuzz::check(!seen.contains(key), "a channel is listed twice", key);
        seen.insert(key);
    }
    // Saved through the program's writer and read again.
    RssChannelData saved;
    saved.setFileName(folder + QStringLiteral("/feeds.tab"));
    {
        QByteArray copy = text;
        QTextStream stream(&copy);
        if (size % 2)
            saved.parse(stream);
        else
            saved.parse(stream, QUrl(QStringLiteral("https://news.example/list/feeds.tab")));
    }
    fuzz::check(saved.save(), "the channel list cannot be saved");
    QByteArray written = fuzz::readFile(folder + QStringLiteral("/feeds.tab"));
    RssChannelData again;
    QTextStream stream(&written);
    again.parse(stream);
    fuzz::check(again.items() == asStored(items), "the saved channel list reads as another list", QString::fromUtf8(written));
    return 0;
}

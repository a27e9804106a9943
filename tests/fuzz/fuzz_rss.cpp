// Any document as an RSS feed, read as the news pane reads a download: the items kept are at
// most the feed's bound, reading the same document again (a refresh) changes nothing, and the
// HTML of every item, made passive by the sanitizer, is laid out as the pane shows it without
// scripts, images or frames left in it.

#include "FuzzSupport.h"

#include "news/HtmlSanitizer.h"
#include "news/RssFeedData.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QTextDocument>

namespace {

void readInto(RssFeedData &feed, const QByteArray &document)
{
    QBuffer buffer;
    buffer.setData(document);
    buffer.open(QIODevice::ReadOnly);
    feed.readDocument(&buffer);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 128 * 1024)
        return 0;
    fuzz::application();
    const QByteArray document = fuzz::bytes(data, size);
    RssFeedData feed;
    readInto(feed, document);
    fuzz::check(feed.count() <= RssFeedData::maximumItems, "a feed keeps more items than its bound");
    const QList<QVariantHash> first = feed.items();
    const QString title = feed.title();
    readInto(feed, document);
    fuzz::check(feed.items() == first, "reading the same feed again changed its items");
    fuzz::check(feed.title() == title, "reading the same feed again changed its title");

    static const QRegularExpression active(QStringLiteral("<\\s*/?\\s*(script|img|iframe|frame|object|embed|style)\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
    QTextDocument shown;
    shown.setTextWidth(400);
    for (const QVariantHash &item : first) {
        for (auto it = item.cbegin(); it != item.cend(); ++it) {
            const QString html = HtmlSanitizer::sanitize(it.value().toString());
            fuzz::check(!active.match(html).hasMatch(), "the sanitizer left an active element", html);
            shown.setHtml(html);
            shown.size();
        }
    }
    return 0;
}

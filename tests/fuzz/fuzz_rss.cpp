// Any document as an RSS feed, read as the news pane reads a download: the items kept are at
// most the feed's bound, reading the same document again (a refresh) changes nothing, and the
// HTML of every item, made passive by the sanitizer, keeps no scripts, images or frames; an
// item's description, the one field the pane shows as rich text, is laid out as it shows it.

#include "FuzzSupport.h"

#include "news/HtmlSanitizer.h"
#include "news/RssFeedData.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QTextDocument>

// The first layout loads the fonts, seconds under the sanitizers: done before the first input,
// so that no input is taken for slow for it.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::application();
    QTextDocument warm;
    warm.setHtml(HtmlSanitizer::sanitize(QStringLiteral("<p>a <b>b</b> <i>c</i></p><ul><li>d</li></ul>")));
    warm.size();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 128 * 1024)
        return 0;
    fuzz::application();
    const QByteArray document = fuzz::bytes(data, size);
    RssFeedData feed;
    feed.readDocument(document);
    fuzz::check(feed.count() <= RssFeedData::maximumItems, "a feed keeps more items than its bound");
    const QList<QVariantHash> first = feed.items();
    const QString title = feed.title();
    // The refresh reads as a download does, from the reply.
    QBuffer reply;
    reply.setData(document);
    reply.open(QIODevice::ReadOnly);
    feed.readDocument(&reply);
    fuzz::check(feed.items() == first, "reading the same feed again changed its items");
    fuzz::check(feed.title() == title, "reading the same feed again changed its title");

    static const QRegularExpression active(QStringLiteral("<\\s*/?\\s*(script|img|iframe|frame|object|embed|style)\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
    // One document for the process, as a text's layout costs less than a document's making.
    static QTextDocument shown;
    static const bool once = [] {
        shown.setUndoRedoEnabled(false);
        shown.setTextWidth(400);
        return true;
    }();
    Q_UNUSED(once);
    for (const QVariantHash &item : first) {
        for (auto it = item.cbegin(); it != item.cend(); ++it) {
            const QString html = HtmlSanitizer::sanitize(it.value().toString());
            if (active.match(html).hasMatch())
                fuzz::fail("the sanitizer left an active element", html);
            if (it.key() == QLatin1String("description")) {
                shown.setHtml(html);
                shown.size();
            }
        }
    }
    return 0;
}

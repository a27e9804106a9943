/*
 * Copies feed HTML to a new string in one pass from left to right, letting through text and a
 * fixed set of tags, then hands the result to RichTextRewrite. Each tag is cut out whole, reduced
 * to its lower-case name and written anew or left out. The dropping variable carries state from
 * tag to tag: while it names a container, everything is discarded up to that container's end tag.
 */
#include "news/HtmlSanitizer.h"

#include "chart/RichTextRewrite.h"
#include "news/FeedRequestRules.h"

#include <QSet>
#include <QUrl>

namespace {

// Names are in lower case because sanitize lowers a tag's name before the lookup. A tag in neither
// set, such as img or font, loses its markup while the text around it stays.
const QSet<QString> &keptTags()
{
    static const QSet<QString> tags{
        QStringLiteral("a"),      QStringLiteral("abbr"),   QStringLiteral("b"),      QStringLiteral("big"),
        QStringLiteral("blockquote"), QStringLiteral("br"), QStringLiteral("cite"),   QStringLiteral("code"),
        QStringLiteral("dd"),     QStringLiteral("div"),    QStringLiteral("dl"),     QStringLiteral("dt"),
        QStringLiteral("em"),     QStringLiteral("h1"),     QStringLiteral("h2"),     QStringLiteral("h3"),
        QStringLiteral("h4"),     QStringLiteral("h5"),     QStringLiteral("h6"),     QStringLiteral("hr"),
        QStringLiteral("i"),      QStringLiteral("li"),     QStringLiteral("ol"),     QStringLiteral("p"),
        QStringLiteral("pre"),    QStringLiteral("q"),      QStringLiteral("s"),      QStringLiteral("small"),
        QStringLiteral("span"),   QStringLiteral("strong"), QStringLiteral("sub"),    QStringLiteral("sup"),
        QStringLiteral("table"),  QStringLiteral("tbody"),  QStringLiteral("td"),     QStringLiteral("th"),
        QStringLiteral("thead"),  QStringLiteral("tr"),     QStringLiteral("u"),      QStringLiteral("ul")};
    return tags;
}

// Elements dropped with everything inside them.
const QSet<QString> &droppedContainers()
{
    static const QSet<QString> tags{
        QStringLiteral("applet"), QStringLiteral("audio"),  QStringLiteral("button"),   QStringLiteral("canvas"),
        QStringLiteral("embed"),  QStringLiteral("frame"),  QStringLiteral("frameset"), QStringLiteral("head"),
        QStringLiteral("iframe"), QStringLiteral("math"),   QStringLiteral("noscript"), QStringLiteral("object"),
        QStringLiteral("script"), QStringLiteral("select"), QStringLiteral("style"),    QStringLiteral("svg"),
        QStringLiteral("template"), QStringLiteral("textarea"), QStringLiteral("title"), QStringLiteral("video")};
    return tags;
}

// A colon belongs to the name, so a prefixed tag such as a:b is looked up whole and does not pass
// as a.
bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_') || c == QLatin1Char(':');
}

// The value of the href attribute in a tag's attribute text, or an empty text.
QString hrefOf(const QString &attributes)
{
    // Each round reads one name and its optional value, and the first href wins. Quoted values are
    // stepped over whole, so title="x href=y" href="z" gives z, not y.
    int i = 0;
    const int n = attributes.size();
    while (i < n) {
        while (i < n && !isNameChar(attributes.at(i)))
            ++i;
        const int nameStart = i;
        while (i < n && isNameChar(attributes.at(i)))
            ++i;
        const QString name = attributes.mid(nameStart, i - nameStart).toLower();
        while (i < n && attributes.at(i).isSpace())
            ++i;
        QString value;
        if (i < n && attributes.at(i) == QLatin1Char('=')) {
            ++i;
            while (i < n && attributes.at(i).isSpace())
                ++i;
            if (i < n && (attributes.at(i) == QLatin1Char('"') || attributes.at(i) == QLatin1Char('\''))) {
                const QChar quote = attributes.at(i++);
                const int end = attributes.indexOf(quote, i);
                // Without a closing quote the value takes the rest of the text, and i = n ends the
                // loop.
                value = attributes.mid(i, end < 0 ? -1 : end - i);
                i = end < 0 ? n : end + 1;
            } else {
                const int start = i;
                while (i < n && !attributes.at(i).isSpace())
                    ++i;
                value = attributes.mid(start, i - start);
            }
        }
        if (name == QLatin1String("href"))
            return value;
        if (name.isEmpty())
            ++i;
    }
    return QString();
}

// Where the markup construct that starts at '<' ends ('>' included), or -1.
int markupEnd(const QString &html, int start)
{
    // A comment may itself contain '>', so the search is for its full closing mark.
    if (html.midRef(start, 4) == QLatin1String("<!--")) {
        const int end = html.indexOf(QLatin1String("-->"), start + 4);
        return end < 0 ? -1 : end + 3;
    }
    return RichTextRewrite::markupEnd(html, start);
}

} // namespace

QString HtmlSanitizer::sanitize(const QString &html)
{
    QString out;
    out.reserve(html.size());
    QString dropping; // the container being skipped, with its content
    int i = 0;
    while (i < html.size()) {
        const QChar c = html.at(i);
        if (c != QLatin1Char('<')) {
            if (dropping.isEmpty())
                out += c;
            ++i;
            continue;
        }
        // A '<' starts markup when a letter, '/', '!' or '?' follows it. In "3 < 5" it is text and
        // goes out as an entity, so that the rewrite cannot take it for a tag.
        const bool tagLike = i + 1 < html.size() &&
                             (html.at(i + 1).isLetter() || html.at(i + 1) == QLatin1Char('/') ||
                              html.at(i + 1) == QLatin1Char('!') || html.at(i + 1) == QLatin1Char('?'));
        if (!tagLike) {
            if (dropping.isEmpty())
                out += QLatin1String("&lt;");
            ++i;
            continue;
        }
        const int end = markupEnd(html, i);
        if (end < 0) {
            // An unterminated tag: the rest is text. Searching on from every later "<" would
            // take quadratic time on a hostile description.
            if (dropping.isEmpty())
                out += html.mid(i).replace(QLatin1Char('<'), QLatin1String("&lt;"));
            break;
        }
        // end lies just past the '>', so the length leaves out both brackets: a b tag at i = 0 has
        // end = 3 and yields the single character at 1.
        const QString tag = html.mid(i + 1, end - i - 2);
        i = end;
        if (tag.startsWith(QLatin1Char('!')) || tag.startsWith(QLatin1Char('?')))
            continue; // comments, declarations, processing instructions
        const bool closing = tag.startsWith(QLatin1Char('/'));
        const QString body = closing ? tag.mid(1) : tag;
        int nameEnd = 0;
        while (nameEnd < body.size() && isNameChar(body.at(nameEnd)))
            ++nameEnd;
        const QString name = body.left(nameEnd).toLower();

        // Tested before the tag sets, so kept tags inside a container go too. The end tag must
        // match by name: that of a style within svg does not end the skip.
        if (!dropping.isEmpty()) {
            if (closing && name == dropping)
                dropping.clear();
            continue;
        }
        if (droppedContainers().contains(name)) {
            // A self-closed tag such as svg/ has no content, so it must not start a skip that
            // would swallow the text after it.
            if (!closing && !body.trimmed().endsWith(QLatin1Char('/')))
                dropping = name;
            continue;
        }
        if (!keptTags().contains(name))
            continue;
        if (closing) {
            out += QLatin1String("</") + name + QLatin1Char('>');
        } else if (name == QLatin1String("a")) {
            // HTML writes the ampersand of a query as an entity, so it is decoded before parsing
            // and escaped again on output. A refused address still gets a bare a tag, which keeps
            // a partner for the end tag.
            const QUrl link(hrefOf(body.mid(nameEnd)).trimmed().replace(QLatin1String("&amp;"), QLatin1String("&")),
                            QUrl::TolerantMode);
            if (FeedRequestRules::isOpenableLink(link))
                out += QLatin1String("<a href=\"") + link.toString(QUrl::FullyEncoded).toHtmlEscaped() +
                       QLatin1String("\">");
            else
                out += QLatin1String("<a>");
        } else {
            // Built from the name alone, so attributes such as style or onclick do not reach the
            // output.
            out += QLatin1Char('<') + name + QLatin1Char('>');
        }
    }
    // What is kept is laid out only as the rewrite writes it: nested, closed and within its caps.
    return RichTextRewrite::rewrite(out);
}

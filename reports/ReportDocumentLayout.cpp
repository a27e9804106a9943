/*
 * Cuts a document into a skeleton and byte ranges for its tables without running an XML parser.
 * plainDocument() first turns away input in which a plain byte search could mistake text for tags.
 * split() then walks from table to table and fixes for each the start tag with its head, and the
 * row pieces. Any doubt makes it return false, and *out is written only on success.
 */
#include "reports/ReportDocumentLayout.h"

#include <cstring>

namespace {

// Keeps a search for "<row" from matching a longer name such as "<rows".
bool endsName(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '>' || c == '/';
}

// The next "<name" (or "</name") from `from` whose name ends there, before `limit`; -1 if none.
int findTag(const QByteArray &d, const char *open, int from, int limit)
{
    const int length = int(std::strlen(open));
    for (int i = d.indexOf(open, from); i >= 0 && i < limit; i = d.indexOf(open, i + 1))
        if (i + length < d.size() && endsName(d.at(i + length)))
            return i;
    return -1;
}

// Just past the '>' of the tag at `lt`, quoted values skipped; -1 when it does not end.
int tagEnd(const QByteArray &d, int lt, bool *emptyElement)
{
    char quote = 0;
    for (int i = lt + 1; i < d.size(); ++i) {
        const char c = d.at(i);
        // Inside quotes only the same quote character counts, so a '>' within an attribute value
        // does not end the tag.
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            *emptyElement = d.at(i - 1) == '/';
            return i + 1;
        } else if (c == '<') {
            // A new tag opening before this one closed means malformed markup.
            return -1;
        }
    }
    return -1;
}

// Just past the end tag at `lt` ("</name" and blanks up to '>'); -1 when it is anything else.
int endTagEnd(const QByteArray &d, int lt, int nameLength)
{
    for (int i = lt + nameLength; i < d.size(); ++i) {
        const char c = d.at(i);
        if (c == '>')
            return i + 1;
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            return -1;
    }
    return -1;
}

// Where the content of a plain document starts (after its declaration, whose text holds no
// tables even where it looks as if it did); -1 for a document that is not plain.
int plainDocument(const QByteArray &d)
{
    // One search for "<!" covers comments, CDATA and the document type. A match within ordinary
    // text also disqualifies the document, which costs only the parallel reading.
    if (d.contains('\0') || d.contains("<!") || d.contains("xmlns"))
        return -1;
    // Skips the three bytes of a UTF-8 byte order mark.
    int start = d.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    if (d.mid(start, 5) == "<?xml") {
        const int end = d.indexOf("?>", start);
        if (end < 0)
            return -1;
        const QByteArray prolog = d.mid(start, end - start);
        const int encoding = prolog.indexOf("encoding");
        if (encoding >= 0) {
            const int quote = prolog.indexOf('"', encoding);
            const int single = prolog.indexOf('\'', encoding);
            // Takes whichever quote character comes first after "encoding", as XML allows both. A
            // declaration that names no encoding passes, since UTF-8 is then the default.
            const int open = quote < 0 ? single : (single < 0 ? quote : qMin(quote, single));
            if (open < 0)
                return -1;
            const int close = prolog.indexOf(prolog.at(open), open + 1);
            if (close < 0 || prolog.mid(open + 1, close - open - 1).toLower() != "utf-8")
                return -1;
        }
        start = end + 2;
    }
    return d.indexOf("<?", start) < 0 ? start : -1;
}

} // namespace

bool ReportDocumentLayout::split(const QByteArray &d, int chunkBytes, ReportDocumentLayout *out)
{
    const int content = plainDocument(d);
    if (content < 0)
        return false;
    ReportDocumentLayout layout;
    int pos = content;
    for (int t = findTag(d, "<table", content, d.size()); t >= 0; t = findTag(d, "<table", pos, d.size())) {
        bool empty = false;
        const int startEnd = tagEnd(d, t, &empty);
        if (startEnd < 0 || empty)
            return false;
        const int close = findTag(d, "</table", startEnd, d.size());
        // 7 is the length of "</table", as 6 below is that of "</head".
        const int closeEnd = close < 0 ? -1 : endTagEnd(d, close, 7);
        // The first test must stay first: it ensures that close is a real position before it
        // serves as the search limit.
        if (closeEnd < 0 || findTag(d, "<table", startEnd, close) >= 0)
            return false;

        Table table;
        table.whole = {t, closeEnd};
        table.start = {t, startEnd};
        int rowsFrom = startEnd;
        const int head = findTag(d, "<head", startEnd, close);
        if (head >= 0) {
            // Rows are collected only from behind the head, so a row in front of it would be lost.
            const int firstRow = findTag(d, "<row", startEnd, close);
            if (firstRow >= 0 && firstRow < head)
                return false;
            bool emptyHead = false;
            int headEnd = tagEnd(d, head, &emptyHead);
            if (headEnd < 0)
                return false;
            if (!emptyHead) {
                const int headClose = findTag(d, "</head", headEnd, close);
                headEnd = headClose < 0 ? -1 : endTagEnd(d, headClose, 6);
                if (headEnd < 0 || headEnd > close)
                    return false;
            }
            if (findTag(d, "<head", headEnd, close) >= 0)
                return false;
            // The head joins the start tag, so that this range holds the column description and
            // the chunks hold only what follows it.
            table.start.end = headEnd;
            rowsFrom = headEnd;
        }
        for (int from = rowsFrom; from < close;) {
            // Looks for the next row only after chunkBytes have passed, so no row is cut in two.
            // With 100 bytes, content from 50 to 400 and rows at 50, 130, 210, 290 and 370, the
            // pieces are 50–210, 210–370 and 370–400. chunkBytes must be positive, or the loop
            // might not advance.
            const int next = from + chunkBytes < close ? findTag(d, "<row", from + chunkBytes, close) : -1;
            const int to = next < 0 ? close : next;
            table.chunks.append({from, to});
            from = to;
        }
        layout.tables.append(table);
        pos = closeEnd;
    }

    // Marks how much of the document is already in the skeleton. With one table at bytes 3 to 24,
    // bytes 0 to 3 are copied, then the placeholder, then everything from 24 on.
    int copied = 0;
    for (int i = 0; i < layout.tables.size(); ++i) {
        const Range whole = layout.tables.at(i).whole;
        layout.skeleton += d.mid(copied, whole.begin - copied);
        layout.skeleton += "<table slot=\"" + QByteArray::number(i) + "\"/>";
        copied = whole.end;
    }
    layout.skeleton += d.mid(copied);
    *out = std::move(layout);
    return true;
}

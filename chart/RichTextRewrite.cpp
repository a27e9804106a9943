/*
 * Rebuilds rich text as HTML made from a fixed list of elements and checked attributes, within
 * caps on length, nesting, lists and table size, and returns it or puts it in a Qwt label. A
 * single forward pass splits the input into runs of text and markup, and a stack of open elements
 * decides where a piece goes and which end tags are written. Attribute values go through small
 * check functions that return a normalised value, or an empty string to drop the attribute. Markup
 * that is unknown or would break a cap is written as visible text, while text past the length cap
 * is left out and ends the pass. The caps that were hit are gathered as bits, from which the
 * notice to the user is worded.
 */
#include "chart/RichTextRewrite.h"

#include "chart/CachedRichTextEngine.h"

#include <QHash>
#include <QTextDocument>
#include <QVector>
#include <qwt_text.h>

#include <algorithm>
#include <cctype>

namespace {

// Tables, rows and lists hold only their own children: anything else placed in them goes after
// them instead.
enum class Kind { Inline, Block, Empty, Table, Row, Cell, List, Item, Left };

// The kind of an element by its name in lower case; *canonical is the table's own copy of the
// name, shared by every element of that name instead of a string made for each.
Kind kindOf(const QString &name, bool *known, const QString **canonical = nullptr)
{
    // Built once and not changed afterwards, so the pointers handed out through canonical stay
    // valid until the program ends.
    static const QHash<QString, Kind> kinds = [] {
        QHash<QString, Kind> k;
        for (const char *n : {"b", "i", "u", "s", "sub", "sup", "span", "font", "em", "strong", "small", "big", "code",
                              "abbr", "cite", "q", "a"})
            k.insert(QLatin1String(n), Kind::Inline);
        for (const char *n : {"p", "div", "h1", "h2", "h3", "h4", "h5", "h6", "blockquote", "pre", "dl", "dt", "dd"})
            k.insert(QLatin1String(n), Kind::Block);
        // These never enter the stack of open elements: open() writes the bare tag and returns.
        for (const char *n : {"br", "hr"})
            k.insert(QLatin1String(n), Kind::Empty);
        // markup() drops these tags and reads what stands between them as if they were absent, so
        // a tr inside a tbody finds its table directly on the stack.
        for (const char *n : {"html", "head", "body", "qt", "thead", "tbody", "tfoot"})
            k.insert(QLatin1String(n), Kind::Left);
        k.insert(QStringLiteral("table"), Kind::Table);
        k.insert(QStringLiteral("tr"), Kind::Row);
        k.insert(QStringLiteral("td"), Kind::Cell);
        k.insert(QStringLiteral("th"), Kind::Cell);
        k.insert(QStringLiteral("ul"), Kind::List);
        k.insert(QStringLiteral("ol"), Kind::List);
        k.insert(QStringLiteral("li"), Kind::Item);
        return k;
    }();
    const auto it = kinds.constFind(name);
    *known = it != kinds.constEnd();
    if (*known && canonical)
        *canonical = &it.key();
    // An unknown name also gives Inline and leaves *canonical untouched, so a caller has to test
    // *known before using either.
    return *known ? it.value() : Kind::Inline;
}

// True for a kind that cannot hold text itself. Cells and items are not among them, so the search
// for a place to put content stops there.
bool isContainer(Kind kind)
{
    return kind == Kind::Table || kind == Kind::Row || kind == Kind::List;
}

// Delimits both element and attribute names. The colon is included so that a prefixed name is read
// whole and then found unknown, instead of being taken for its first part.
bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_') || c == QLatin1Char(':');
}

bool isAsciiAlnum(QChar c)
{
    return c.unicode() < 128 && c.isLetterOrNumber();
}

// What an entity stands for: one or two UTF-16 units, or a named entity Qt may know that is
// written again as it stands.
struct Entity
{
    // Filled from the front, with count telling how many are in use. When kept is set, count is 0;
    // when both are empty, the entity stands for nothing.
    QChar units[2];
    int count = 0;
    QStringRef kept;
};

// Reads an entity at text[i] == '&' and advances i past it. A lone '&' stands for itself.
Entity readEntity(const QStringRef &text, int &i)
{
    Entity entity;
    const int n = text.size();
    int j = i + 1;
    if (j < n && text.at(j) == QLatin1Char('#')) {
        ++j;
        const bool hex = j < n && (text.at(j) == QLatin1Char('x') || text.at(j) == QLatin1Char('X'));
        if (hex)
            ++j;
        const int start = j;
        // The test against 128 has to come first: isxdigit and isdigit are undefined for values
        // beyond an unsigned char, and a QChar can be far larger.
        while (j < n && text.at(j).unicode() < 128
               && (hex ? std::isxdigit(text.at(j).unicode()) : std::isdigit(text.at(j).unicode())))
            ++j;
        if (j > start) {
            bool ok = false;
            // Seven digits cannot overflow a uint in either base. A longer run is consumed whole
            // but gives code 0, hence the replacement character. Both "&#65;" and "&#x41;" give
            // 'A'.
            const uint code = j - start <= 7 ? text.mid(start, j - start).toUInt(&ok, hex ? 16 : 10) : 0;
            if (j < n && text.at(j) == QLatin1Char(';'))
                ++j;
            i = j;
            if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
                entity.units[entity.count++] = QChar(QChar::ReplacementCharacter);
            } else if (code == QChar::ByteOrderMark) {
                // A byte order mark stands for nothing.
            } else if (QChar::requiresSurrogates(code)) {
                // Code points above 0xFFFF take two units: 0x1F600 becomes 0xD83D followed by
                // 0xDE00.
                entity.units[entity.count++] = QChar(QChar::highSurrogate(code));
                entity.units[entity.count++] = QChar(QChar::lowSurrogate(code));
            } else {
                entity.units[entity.count++] = QChar(ushort(code));
            }
            return entity;
        }
    } else {
        // Takes names of up to 32 characters, so a long run of letters after a stray '&' is not
        // scanned to its end.
        while (j < n && j - i <= 32 && isAsciiAlnum(text.at(j)))
            ++j;
        if (j > i + 1 && j < n && text.at(j) == QLatin1Char(';')) {
            const QStringRef name = text.mid(i + 1, j - i - 1);
            static const struct {
                const char *name;
                char c;
            } basic[] = {{"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
            // The comparison minds case: "&lt;" becomes '<', while "&LT;" falls through and is
            // kept as written.
            for (const auto &b : basic)
                if (name == QLatin1String(b.name)) {
                    i = j + 1;
                    entity.units[entity.count++] = QLatin1Char(b.c);
                    return entity;
                }
            entity.kept = text.mid(i, j + 1 - i);
            i = j + 1;
            return entity;
        }
    }
    // Reached when neither form matched, as in "&#;" or "a & b". i moves by one only, so what
    // follows the '&' is read as ordinary text.
    entity.units[entity.count++] = QLatin1Char('&');
    ++i;
    return entity;
}

// An attribute value with its entities read.
QString decodeValue(const QStringRef &value)
{
    if (!value.contains(QLatin1Char('&')))
        return value.toString();
    QString out;
    out.reserve(value.size());
    int i = 0;
    while (i < value.size()) {
        if (value.at(i) != QLatin1Char('&')) {
            out += value.at(i++);
            continue;
        }
        // readEntity() moves i on by at least one in every branch, so the loop ends. An entity
        // kept by name enters the value as its own characters, whose '&' open() escapes when it
        // writes the value.
        const Entity entity = readEntity(value, i);
        out.append(entity.units, entity.count);
        out += entity.kept;
    }
    return out;
}

// Accepts '#' with 3, 6, 9 or 12 hex digits, or a word of up to 32 ASCII letters, and returns it
// trimmed. The word is not looked up in a list of colours. Anything else, such as rgb(1,2,3),
// gives an empty string.
QString colour(const QString &value)
{
    const QString v = value.trimmed();
    if (v.startsWith(QLatin1Char('#'))) {
        const int digits = v.size() - 1;
        if (digits != 3 && digits != 6 && digits != 9 && digits != 12)
            return QString();
        for (int i = 1; i < v.size(); ++i)
            if (v.at(i).unicode() >= 128 || !std::isxdigit(v.at(i).unicode()))
                return QString();
        return v;
    }
    if (v.isEmpty() || v.size() > 32)
        return QString();
    for (QChar c : v)
        if (c.unicode() >= 128 || !std::isalpha(c.unicode()))
            return QString();
    return v;
}

// Digits only, as a number within [low, high], or low - 1 when there is none.
int number(const QString &digits, int low, int high)
{
    // More than nine digits could overflow toInt(), so such a run is taken as high without being
    // converted. Nine digits reach 999999999 at most, which fits an int.
    if (digits.isEmpty() || digits.size() > 9)
        return digits.size() > 9 && std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit(); })
                   ? high
                   : low - 1;
    for (QChar c : digits)
        if (c.unicode() >= 128 || !std::isdigit(c.unicode()))
            return low - 1;
    // A number out of range is clamped, not refused: within 1 to 100, 250 gives 100 and 0 gives 1.
    // A sign or a decimal point has already led to low - 1 above.
    return std::max(low, std::min(high, digits.toInt()));
}

// Writes the clamped number out afresh, so "007" within 1 to 7 becomes "7". An empty result means
// there was no number, which number() reports as the one value below low.
QString bounded(const QString &value, int low, int high)
{
    const int n = number(value.trimmed(), low, high);
    return n < low ? QString() : QString::number(n);
}

// Takes percentages only: "250%" becomes "100%", while "300" and "300px" give an empty string and
// so no width.
QString percent(const QString &value)
{
    const QString v = value.trimmed();
    if (!v.endsWith(QLatin1Char('%')))
        return QString();
    const int n = number(v.left(v.size() - 1).trimmed(), 1, 100);
    return n < 1 ? QString() : QString::number(n) + QLatin1Char('%');
}

// A signed size is relative to the current one and limited to four steps, so "+9" becomes "+4"; an
// unsigned size is clamped to 1 to 7. n is negative only when no plain number follows the sign.
QString fontSize(const QString &value)
{
    const QString v = value.trimmed();
    if (v.startsWith(QLatin1Char('+')) || v.startsWith(QLatin1Char('-'))) {
        const int n = number(v.mid(1), 0, 4);
        return n < 0 ? QString() : v.left(1) + QString::number(n);
    }
    return bounded(v, 1, 7);
}

// Lets through a comma-separated list of font names with letters of any script. One character
// outside the set refuses the whole list; ';' and ':' are outside it, so a name cannot end the
// style declaration it is written into.
QString face(const QString &value)
{
    const QString v = value.trimmed();
    if (v.isEmpty() || v.size() > 64)
        return QString();
    for (QChar c : v)
        if (!(c.isLetterOrNumber() || c == QLatin1Char(' ') || c == QLatin1Char('-') || c == QLatin1Char(',')
              || c == QLatin1Char('\'') || c == QLatin1Char('_')))
            return QString();
    return v;
}

// Returns the matching word trimmed and in lower case, so " Bold " gives "bold". The words passed
// in must be lower case themselves, or they can never match.
QString oneOf(const QString &value, std::initializer_list<const char *> words)
{
    const QString v = value.trimmed().toLower();
    for (const char *w : words)
        if (v == QLatin1String(w))
            return v;
    return QString();
}

// Accepts absolute http and https addresses of up to 2048 units. A relative one or another scheme
// gives an empty string, which leaves the element without its href.
QString link(const QString &value)
{
    const QString v = value.trimmed();
    if (v.size() > 2048
        || !(v.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
             || v.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)))
        return QString();
    for (QChar c : v)
        if (c.unicode() <= 0x20 || c == QLatin1Char('"') || c == QLatin1Char('<') || c == QLatin1Char('>')
            || c == QLatin1Char('\\') || c.unicode() == 0x7f)
            return QString();
    return v;
}

// A link to a file or a folder (file:, or a path): not followed from a chart, but shown.
bool isFileLink(const QString &value)
{
    const QString v = value.trimmed();
    if (v.startsWith(QLatin1String("file:"), Qt::CaseInsensitive) || v.startsWith(QLatin1Char('/'))
        || v.startsWith(QLatin1Char('\\')) || v.startsWith(QLatin1Char('~')) || v.startsWith(QLatin1Char('.')))
        return true;
    // A drive letter counts only with a slash or backslash after the colon, so "c:/x" matches and
    // "a:b" does not.
    return v.size() >= 3 && v.at(0).unicode() < 128 && v.at(0).isLetter() && v.at(1) == QLatin1Char(':')
           && (v.at(2) == QLatin1Char('/') || v.at(2) == QLatin1Char('\\'));
}

// Colour and font properties; every other one goes.
QString style(const QString &value)
{
    QStringList kept;
    QStringList seen;
    for (const QString &declaration : value.split(QLatin1Char(';'))) {
        const int colon = declaration.indexOf(QLatin1Char(':'));
        if (colon < 0)
            continue;
        const QString property = declaration.left(colon).trimmed().toLower();
        const QString v = declaration.mid(colon + 1).trimmed();
        // A property joins the seen list only once a value of it has passed, so the first valid
        // declaration wins: "color: rgb(1,2,3); color: red; color: blue" leaves "color:red".
        if (seen.contains(property))
            continue;
        QString ok;
        // None of the checks below lets a parenthesis or a slash through, so a value that is kept
        // cannot be a url() and has no resource to load.
        if (property == QLatin1String("color") || property == QLatin1String("background-color")) {
            ok = colour(v);
        } else if (property == QLatin1String("font-weight")) {
            ok = oneOf(v, {"normal", "bold", "bolder", "lighter", "100", "200", "300", "400", "500", "600", "700",
                           "800", "900"});
        } else if (property == QLatin1String("font-style")) {
            ok = oneOf(v, {"normal", "italic", "oblique"});
        } else if (property == QLatin1String("text-decoration")) {
            ok = oneOf(v, {"none", "underline", "overline", "line-through"});
        } else if (property == QLatin1String("font-family")) {
            ok = face(v);
        } else if (property == QLatin1String("font-size")) {
            ok = oneOf(v, {"xx-small", "x-small", "small", "medium", "large", "x-large", "xx-large"});
            const QString unit = v.right(2).toLower();
            // Sizes need whole numbers: "14 PT" becomes "14pt" if maxFontSize allows it, while
            // "12.5pt" and "2em" are dropped.
            if (ok.isEmpty() && (unit == QLatin1String("pt") || unit == QLatin1String("px"))) {
                const QString n = bounded(v.left(v.size() - 2), 1, RichTextRewrite::maxFontSize);
                if (!n.isEmpty())
                    ok = n + unit;
            }
        }
        if (ok.isEmpty())
            continue;
        seen.append(property);
        kept.append(property + QLatin1Char(':') + ok);
    }
    return kept.join(QStringLiteral("; "));
}

struct Attribute
{
    // Has to be in lower case, since equalsLowered() compares against it as it stands; it is also
    // the spelling written to the output.
    const char *name;
    // Returns the value to write, or an empty string to leave the attribute out.
    QString (*check)(const QString &);
};

QString anyColour(const QString &v) { return colour(v); }
// Fixes the range, so that the check has the one-argument form Attribute holds. A number past
// maxSpacing is written as maxSpacing rather than dropped.
QString spacing(const QString &v) { return bounded(v, 0, RichTextRewrite::maxSpacing); }
QString span(const QString &v) { return bounded(v, 1, RichTextRewrite::maxSpan); }
QString align(const QString &v) { return oneOf(v, {"left", "right", "center", "justify"}); }
QString valign(const QString &v) { return oneOf(v, {"top", "middle", "bottom"}); }

// The attributes an element keeps, in the order they are written.
struct Attributes
{
    // Points into a static array of attributesOf(), so nothing is owned here and copies are cheap.
    // Null with a count of 0 means that the element keeps no attributes.
    const Attribute *list = nullptr;
    int count = 0;
    const Attribute *begin() const { return list; }
    const Attribute *end() const { return list + count; }
};

// Takes the count from the array's type, so a list can gain an entry without a separate number to
// keep in step.
template <int N>
Attributes attributes(const Attribute (&list)[N])
{
    return {list, N};
}

// Expects the lower-case name that kindOf() hands out; an element with no list here, such as b or
// ul, loses its attributes. No list may outgrow the eight slots of the array in markup(); the
// longest have six.
Attributes attributesOf(const QString &name)
{
    static const Attribute ofFont[] = {{"color", anyColour}, {"size", fontSize}, {"face", face}};
    static const Attribute ofSpan[] = {{"style", style}};
    static const Attribute ofBlock[] = {{"align", align}, {"style", style}};
    static const Attribute ofHeading[] = {{"align", align}};
    // open() reads the href as values[0], so it has to stay first in this list.
    static const Attribute ofAnchor[] = {{"href", link}};
    static const Attribute ofTable[] = {{"border", spacing}, {"cellpadding", spacing}, {"cellspacing", spacing},
                                        {"width", percent},  {"bgcolor", anyColour},   {"align", align}};
    static const Attribute ofCell[] = {{"colspan", span},       {"rowspan", span}, {"width", percent},
                                       {"bgcolor", anyColour}, {"align", align},  {"valign", valign}};
    if (name == QLatin1String("font"))
        return attributes(ofFont);
    if (name == QLatin1String("span"))
        return attributes(ofSpan);
    if (name == QLatin1String("p") || name == QLatin1String("div"))
        return attributes(ofBlock);
    // The digit test keeps hr out, which also has two characters and starts with h.
    if (name.size() == 2 && name.at(0) == QLatin1Char('h') && name.at(1).isDigit())
        return attributes(ofHeading);
    if (name == QLatin1String("a"))
        return attributes(ofAnchor);
    if (name == QLatin1String("table"))
        return attributes(ofTable);
    if (name == QLatin1String("td") || name == QLatin1String("th"))
        return attributes(ofCell);
    return {};
}

// A name as it would be in lower case: ASCII at once, anything else as QString lowers it.
bool equalsLowered(const QStringRef &text, const char *lower)
{
    const QLatin1String name(lower);
    if (text.size() != name.size())
        return false;
    for (int i = 0; i < text.size(); ++i) {
        const ushort c = text.at(i).unicode();
        if (c >= 128)
            return text.toString().toLower() == name;
        if ((c >= 'A' && c <= 'Z' ? c + 32 : c) != uchar(name.at(i).toLatin1()))
            return false;
    }
    return true;
}

// A table's grid as Qt lays it out: its rows, those row spans reach, and its widest row,
// counting the columns that cells spanning down from rows above take in each row.
struct Grid
{
    int rows = 0;
    // Runs ahead of rows when a span reaches below the rows read so far.
    int rowExtent = 0;
    int widest = 0;
    int width = 0; // of the current row
    QVector<QPair<int, int>> spans; // row below the span, columns

    // Never shrinks, since rows only grows and the other two are maxima; open() relies on this
    // when it charges the difference. A row without cells still counts as one column, and a table
    // without rows as nothing.
    qint64 area() const { return rows == 0 ? 0 : qint64(std::max(rows, rowExtent)) * std::max(widest, 1); }

    void startRow()
    {
        ++rows;
        width = 0;
        // A cell of 2 columns and 3 rows in the first row is stored as {3, 2}. The rows with index
        // 1 and 2 then start at width 2, because 3 is above their index, and the row with index 3
        // starts at 0.
        for (const auto &s : qAsConst(spans))
            if (s.first > rows - 1)
                width += s.second;
        widest = std::max(widest, width);
    }

    // Needs startRow() first, since rows - 1 is the index of the current row. A first cell of 2
    // columns and 3 rows makes the area 3 x 2 = 6 at once, before the next two rows are read.
    void addCell(int columns, int rowSpan)
    {
        width += columns;
        widest = std::max(widest, width);
        rowExtent = std::max(rowExtent, rows - 1 + rowSpan);
        if (rowSpan > 1)
            spans.append(qMakePair(rows - 1 + rowSpan, columns));
    }
};

// Makes one pass over one text. Output and counters build up and are not reset, so an object
// serves a single run(), and the text, held by reference, must outlive it. push() writes a start
// tag as it adds to m_stack and truncate() writes the end tag as it removes, which keeps the
// output balanced.
class Rewriter
{
public:
    explicit Rewriter(const QString &in) : m_in(in) {}

    // Single bits, so that m_cuts can hold several at once.
    enum Cut {
        CutLength = 1,
        CutElements = 2,
        CutDepth = 4,
        CutTables = 8,
        CutLists = 16,
        CutItems = 32,
        CutCells = 64,
    };
    int cuts() const { return m_cuts; }

    // The rewrite, between `before` and `after`.
    QString run(QLatin1String before = QLatin1String(), QLatin1String after = QLatin1String())
    {
        const int n = m_in.size();
        // The text and its tags, and some room for tags closed: grown only by a text of many
        // entities or elements.
        m_out.reserve(std::min(n, RichTextRewrite::maxLength) + before.size() + after.size() + 64);
        // Both wrappers are written outside the counting, so they use up none of the caps.
        m_out += before;
        int pos = 0;
        // markup() returns a position past lt, so each turn makes headway. Once the length cap
        // sets m_full, the rest of the input is skipped, tags included.
        while (pos < n && !m_full) {
            const int lt = m_in.indexOf(QLatin1Char('<'), pos);
            const int end = lt < 0 ? n : lt;
            if (end > pos)
                text(m_in.midRef(pos, end - pos), true);
            if (lt < 0 || m_full)
                break;
            pos = markup(lt);
        }
        // Closes what is still open, whether the text left it so or the length cap stopped the
        // loop midway, so that `after` lands outside every element.
        truncate(0);
        m_out += after;
        return m_out;
    }

private:
    struct Open
    {
        QString name;
        Kind kind;
        // A table's index in m_grids, -1 for other kinds. An index stays valid when m_grids grows
        // and moves its contents, as a pointer would not.
        int grid = -1;
    };

    // A character of text as HTML.
    void escaped(QChar c)
    {
        // Quotes can stay as they are because this serves text content alone; attribute values are
        // escaped in open().
        if (c == QLatin1Char('&'))
            m_out += QLatin1String("&amp;");
        else if (c == QLatin1Char('<'))
            m_out += QLatin1String("&lt;");
        else if (c == QLatin1Char('>'))
            m_out += QLatin1String("&gt;");
        else if (c.isNull())
            m_out += QChar(QChar::ReplacementCharacter);
        else
            m_out += c;
    }

    // Characters of text as HTML: the runs between those to escape appended whole.
    void escaped(const QChar *text, int size)
    {
        int from = 0;
        for (int i = 0; i < size; ++i) {
            // '>' is the largest of the four.
            const ushort c = text[i].unicode();
            if (c > '>' || (c != '&' && c != '<' && c != '>' && c != 0))
                continue;
            // For "a<b" this appends "a", the next line the escaped '<', and the append after the
            // loop "b".
            m_out.append(text + from, i - from);
            escaped(text[i]);
            from = i + 1;
        }
        m_out.append(text + from, size - from);
    }

    // Text, with its entities read or (for markup shown as text) as it stands.
    void text(const QStringRef &raw, bool decode)
    {
        if (m_full)
            return;
        // First the length in characters and whether there is more than white space. Without
        // entities each character of the text is one.
        const bool entities = decode && raw.contains(QLatin1Char('&'));
        int length = 0;
        bool blank = true;
        if (entities) {
            // Walks the text exactly as the writing pass below does, so both agree on the count.
            // An entity kept by name is one character, however long its name.
            forEachUnit(raw, [&](QChar c, const QStringRef &kept) {
                ++length;
                if (!kept.isEmpty() || !c.isSpace())
                    blank = false;
                return true;
            });
        } else {
            length = raw.size();
            for (const QChar c : raw)
                if (!c.isSpace()) {
                    blank = false;
                    break;
                }
        }
        if (length == 0)
            return;
        // Text cannot stand directly in a table, row or list, so those on top of the stack are
        // closed and the text follows them. With div, table and tr open, top becomes 1 and only
        // the div stays.
        int top = m_stack.size();
        while (top > 0 && isContainer(m_stack.at(top - 1).kind))
            --top;
        if (blank && top < m_stack.size())
            return; // white space between rows, cells or items
        truncate(top);
        // Qt lays the text of a table out again for each table around it: such text counts
        // twice for each.
        const int weight = 1 << count(Kind::Table, top);
        // Room is in characters of this text. With 11 left and one table around, the weight is 2
        // and the room 5: a text of 9 writes 4 characters and the ellipsis, adding 8 + 2 = 10.
        const int room = (RichTextRewrite::maxLength - m_length) / weight;
        int allowed = length;
        if (length > room) {
            // From here on text() returns at once and run() stops. One character of the room is
            // set aside for the ellipsis.
            m_full = true;
            m_cuts |= CutLength;
            allowed = std::max(0, room - 1);
        }
        int written = 0;
        if (!entities) {
            written = allowed;
            // Never half of a surrogate pair at the cut.
            if (length > allowed && allowed > 0 && raw.at(allowed - 1).isHighSurrogate())
                --written;
            escaped(raw.unicode(), written);
        } else {
            forEachUnit(raw, [&](QChar c, const QStringRef &kept) {
                if (written == allowed)
                    return false;
                // Never half of a surrogate pair at the cut.
                if (written == allowed - 1 && length > allowed && c.isHighSurrogate())
                    return false;
                ++written;
                if (!kept.isEmpty())
                    m_out += kept;
                else
                    escaped(c);
                return true;
            });
        }
        m_length += written * weight;
        // Without room for a single character even the ellipsis is left out, so m_length never
        // passes maxLength.
        if (m_full && room > 0) {
            m_out += QChar(0x2026);
            m_length += weight;
        }
    }

    // Calls f with each character of the text, its entities read, or with an entity kept as
    // it stands, until f returns false.
    template <typename F>
    static void forEachUnit(const QStringRef &raw, F f)
    {
        int i = 0;
        const int n = raw.size();
        while (i < n) {
            if (raw.at(i) != QLatin1Char('&')) {
                if (!f(raw.at(i++), QStringRef()))
                    return;
                continue;
            }
            const Entity entity = readEntity(raw, i);
            // The character passed along with a kept entity is null, so f has to test kept before
            // it looks at the character.
            if (!entity.kept.isEmpty()) {
                if (!f(QChar(), entity.kept))
                    return;
                continue;
            }
            // Runs zero times for a byte order mark, which thus neither counts nor gets written.
            for (int u = 0; u < entity.count; ++u)
                if (!f(entity.units[u], QStringRef()))
                    return;
        }
    }

    int markupEnd(int lt) const
    {
        return RichTextRewrite::markupEnd(m_in, lt);
    }

    // The name of an element in lower case, in a buffer kept for the next.
    const QString &lowered(const QStringRef &name)
    {
        // The reference returned is to this buffer and holds until the next call, which is why
        // markup() goes on with the hash's own copy of the name.
        m_name.resize(name.size());
        QChar *out = m_name.data();
        for (int i = 0; i < name.size(); ++i) {
            const ushort c = name.at(i).unicode();
            if (c >= 128) {
                m_name = name.toString().toLower();
                return m_name;
            }
            out[i] = QChar(c >= 'A' && c <= 'Z' ? ushort(c + 32) : c);
        }
        return m_name;
    }

    // Reads the markup at `lt`; returns where the text goes on.
    int markup(int lt)
    {
        const int n = m_in.size();
        const QChar next = lt + 1 < n ? m_in.at(lt + 1) : QChar();
        // Tested before markupEnd() because a '>' or a quote inside a comment does not end it. The
        // comment is shown as text, marks included, and one without an end takes the rest of the
        // input.
        if (m_in.midRef(lt, 4) == QLatin1String("<!--")) {
            const int close = m_in.indexOf(QLatin1String("-->"), lt + 4);
            const int end = close < 0 ? n : close + 3;
            text(m_in.midRef(lt, end - lt), false);
            return end;
        }
        const bool closing = next == QLatin1Char('/');
        // A '<' that starts no markup, as in "a < b", is text. Only that character is consumed, so
        // what follows still has its entities read.
        if (!(next.isLetter() || closing || next == QLatin1Char('!') || next == QLatin1Char('?'))) {
            text(m_in.midRef(lt, 1), false);
            return lt + 1;
        }
        const int end = markupEnd(lt);
        if (end < 0) {
            // The rest is text: searching on from every later '<' would take quadratic time.
            text(m_in.midRef(lt), false);
            return n;
        }
        const QStringRef source = m_in.midRef(lt, end - lt);
        // A doctype is dropped without trace. Other declarations and processing instructions yield
        // no element name and are shown as text further down.
        if (next == QLatin1Char('!') && source.mid(2, 7).compare(QLatin1String("doctype"), Qt::CaseInsensitive) == 0)
            return end;
        int pos = lt + (closing ? 2 : 1);
        const int nameStart = pos;
        while (pos < end - 1 && isNameChar(m_in.at(pos)))
            ++pos;
        bool known = false;
        const QString *name = nullptr;
        const Kind kind = pos > nameStart ? kindOf(lowered(m_in.midRef(nameStart, pos - nameStart)), &known, &name)
                                          : Kind::Inline;
        // Only the tag itself becomes text; what stands between it and its end tag is still read
        // as markup.
        if (!known || !m_in.at(nameStart).isLetter()) {
            text(source, false);
            return end;
        }
        if (kind == Kind::Left)
            return end;
        if (closing) {
            close(*name);
            return end;
        }
        const Attributes kept = attributesOf(*name);
        // A null string() marks a slot as not given. An attribute written without a value differs
        // from that: its slot refers to m_in with length 0.
        QStringRef values[8];
        Q_ASSERT(kept.count <= 8);
        const bool selfClosed = readAttributes(pos, end - 1, kept, values);
        open(*name, kind, kept, values, source, selfClosed);
        return end;
    }

    // Attributes from pos up to the tag's '>' at `stop`, the first value of each one kept in
    // `values`, in the order of `kept`; true when the tag closes itself.
    bool readAttributes(int pos, int stop, const Attributes &kept, QStringRef *values) const
    {
        bool selfClosed = false;
        while (pos < stop) {
            const QChar c = m_in.at(pos);
            // A slash closes the tag only when no attribute name comes after it, since reading a
            // name resets the flag.
            if (c == QLatin1Char('/')) {
                selfClosed = true;
                ++pos;
                continue;
            }
            if (!isNameChar(c)) {
                ++pos;
                continue;
            }
            selfClosed = false;
            const int keyStart = pos;
            while (pos < stop && isNameChar(m_in.at(pos)))
                ++pos;
            const QStringRef key = m_in.midRef(keyStart, pos - keyStart);
            while (pos < stop && m_in.at(pos).isSpace())
                ++pos;
            QStringRef value(&m_in, pos, 0);
            if (pos < stop && m_in.at(pos) == QLatin1Char('=')) {
                ++pos;
                while (pos < stop && m_in.at(pos).isSpace())
                    ++pos;
                if (pos < stop && (m_in.at(pos) == QLatin1Char('"') || m_in.at(pos) == QLatin1Char('\''))) {
                    const QChar quote = m_in.at(pos);
                    const int close = m_in.indexOf(quote, pos + 1);
                    // A matching quote beyond the tag belongs to later text, so the value then
                    // ends with the tag.
                    const int valueEnd = close < 0 || close > stop ? stop : close;
                    value = m_in.midRef(pos + 1, valueEnd - pos - 1);
                    pos = valueEnd + 1;
                } else {
                    // An unquoted value runs to the next white space and takes a slash with it:
                    // href=x/ gives "x/" and does not mark the tag as closing itself.
                    const int start = pos;
                    while (pos < stop && !m_in.at(pos).isSpace())
                        ++pos;
                    value = m_in.midRef(start, pos - start);
                }
            }
            // The first occurrence takes the slot for good, even if its value is refused later in
            // open().
            for (int a = 0; a < kept.count; ++a)
                if (values[a].string() == nullptr && equalsLowered(key, kept.list[a].name)) {
                    values[a] = value;
                    break;
                }
        }
        return selfClosed;
    }

    // Index of the innermost open element of one of these kinds, or -1.
    int lastIndexOf(std::initializer_list<Kind> kinds) const
    {
        for (int i = m_stack.size() - 1; i >= 0; --i)
            if (std::find(kinds.begin(), kinds.end(), m_stack.at(i).kind) != kinds.end())
                return i;
        return -1;
    }

    // How much of the stack stays open for content other than rows, cells and items.
    int contentLevel() const
    {
        int top = m_stack.size();
        while (top > 0 && isContainer(m_stack.at(top - 1).kind))
            --top;
        return top;
    }

    // Looks only at the lowest `below` entries of the stack, so elements that open() is about to
    // close are not counted.
    int count(Kind kind, int below) const
    {
        int n = 0;
        for (int i = 0; i < below; ++i)
            if (m_stack.at(i).kind == kind)
                ++n;
        return n;
    }

    // Works out the place, the attributes and the caps first, and changes the stack, the grids and
    // the counts of elements, items and cells only once the element fits. A refused tag goes to
    // text() as it was written.
    void open(const QString &name, Kind kind, const Attributes &kept, const QStringRef *values,
              const QStringRef &source, bool selfClosed)
    {
        static const QString tableName = QStringLiteral("table");
        static const QString rowName = QStringLiteral("tr");
        static const QString listName = QStringLiteral("ul");
        // Where it goes, and what it needs made around it, outermost first.
        int keep = m_stack.size();
        // Two are enough: the longest case is a cell outside any table, which needs a table and a
        // row.
        Kind implied[2];
        int impliedCount = 0;
        switch (kind) {
        case Kind::Row: {
            const int table = lastIndexOf({Kind::Table});
            if (table >= 0) {
                // Keeps the innermost table and closes what is open inside it: with table, tr, td
                // and b open, a new tr leaves one entry.
                keep = table + 1;
            } else {
                keep = contentLevel();
                implied[impliedCount++] = Kind::Table;
            }
            break;
        }
        case Kind::Cell: {
            // Takes whichever of the two is innermost. A row is kept and the cell joins it,
            // closing the previous cell; a bare table first gets a row.
            const int at = lastIndexOf({Kind::Table, Kind::Row});
            if (at >= 0) {
                keep = at + 1;
                if (m_stack.at(at).kind == Kind::Table)
                    implied[impliedCount++] = Kind::Row;
            } else {
                keep = contentLevel();
                implied[impliedCount++] = Kind::Table;
                implied[impliedCount++] = Kind::Row;
            }
            break;
        }
        case Kind::Item: {
            const int list = lastIndexOf({Kind::List});
            if (list >= 0) {
                // Closes the previous item along with whatever was left open in it.
                keep = list + 1;
            } else {
                keep = contentLevel();
                implied[impliedCount++] = Kind::List;
            }
            break;
        }
        default:
            // A table, row or list on top of the stack is closed first, so a table placed directly
            // in another one follows it instead of nesting.
            keep = contentLevel();
            // Paragraphs and definition terms follow each other rather than nest.
            if (keep > 0) {
                const QString &top = m_stack.at(keep - 1).name;
                const bool definition = name == QLatin1String("dt") || name == QLatin1String("dd");
                if ((name == QLatin1String("p") && top == name)
                    || (definition && (top == QLatin1String("dt") || top == QLatin1String("dd"))))
                    --keep;
            }
            break;
        }
        const auto implies = [&](Kind k) { return std::find(implied, implied + impliedCount, k) != implied + impliedCount; };

        // A file link is shown as the text it is, not as a link.
        if (name == QLatin1String("a") && isFileLink(decodeValue(values[0]))) {
            text(source, false);
            return;
        }

        // The attributes kept, and the cell's spans.
        m_attributes.resize(0);
        int colSpan = 1;
        int rowSpan = 1;
        for (int i = 0; i < kept.count; ++i) {
            if (values[i].string() == nullptr)
                continue;
            const Attribute &a = kept.list[i];
            // Entities are read before the check, so that it judges the characters the value
            // stands for.
            const QString value = a.check(decodeValue(values[i]));
            if (value.isEmpty())
                continue;
            // Takes the clamped span, the same number that is written out, so the grid matches
            // what gets laid out.
            if (qstrcmp(a.name, "colspan") == 0)
                colSpan = value.toInt();
            else if (qstrcmp(a.name, "rowspan") == 0)
                rowSpan = value.toInt();
            // A span of 1 is the default and need not be written.
            if ((qstrcmp(a.name, "colspan") == 0 || qstrcmp(a.name, "rowspan") == 0) && value == QLatin1String("1"))
                continue;
            m_attributes += QLatin1Char(' ');
            m_attributes += QLatin1String(a.name);
            m_attributes += QLatin1String("=\"");
            // Turns quotes and '&' into entities, so the value cannot end its own quoting.
            m_attributes += value.toHtmlEscaped();
            m_attributes += QLatin1Char('"');
        }

        // The caps, before anything is closed or opened.
        const bool impliesTable = implies(Kind::Table);
        const bool opensTable = impliesTable || kind == Kind::Table;
        const bool opensList = implies(Kind::List) || kind == Kind::List;
        const int elements = impliedCount + 1;
        // Depth as it will be after the closing and opening: a td on an empty stack gives 0 + 2 +
        // 1 = 3. An empty element adds no level, though it counts as an element.
        const int depth = keep + impliedCount + (kind == Kind::Empty ? 0 : 1);
        int cut = 0;
        if (m_elements + elements > RichTextRewrite::maxElements)
            cut |= CutElements;
        if (depth > RichTextRewrite::maxDepth)
            cut |= CutDepth;
        if (count(Kind::Table, keep) + (opensTable ? 1 : 0) > RichTextRewrite::maxTableDepth)
            cut |= CutTables;
        if (count(Kind::List, keep) + (opensList ? 1 : 0) > RichTextRewrite::maxListDepth)
            cut |= CutLists;
        if (kind == Kind::Item && m_items >= RichTextRewrite::maxListItems)
            cut |= CutItems;
        bool fits = cut == 0;
        int gridIndex = -1;
        Grid grid;
        if (fits && (kind == Kind::Row || kind == Kind::Cell || kind == Kind::Table)) {
            // The cells of a table inside others count twice for each table around it, as
            // Qt lays them out again for each.
            int around = 0;
            // A new table takes the index just past the last grid; the grid is appended only after
            // the caps have passed.
            if (kind == Kind::Table || impliesTable) {
                gridIndex = m_grids.size();
                around = count(Kind::Table, keep);
            } else {
                // Present in every case that gets here, because a row is only ever pushed above a
                // table. The grid is worked on as a copy, so a refused cell leaves the stored one
                // as it was.
                const int table = lastIndexOf({Kind::Table});
                gridIndex = m_stack.at(table).grid;
                grid = m_grids.at(gridIndex);
                around = count(Kind::Table, table);
            }
            const qint64 before = grid.area();
            if (kind == Kind::Row || implies(Kind::Row))
                grid.startRow();
            if (kind == Kind::Cell)
                grid.addCell(colSpan, rowSpan);
            // After a first row of three cells, a second tr raises the area from 3 to 6 and adds 3
            // at once; its first three cells then add nothing. With one table around, those 3
            // count as 6.
            const qint64 added = (grid.area() - before) << around;
            fits = m_cells + added <= RichTextRewrite::maxCells;
            if (fits)
                m_cells += added;
            else
                cut |= CutCells;
        }
        if (!fits) {
            m_cuts |= cut;
            text(source, false);
            return;
        }
        if (kind == Kind::Item)
            ++m_items;

        // End tags have to be written before the new start tags, and `name` survives the removal
        // because it refers to kindOf()'s table rather than to the stack.
        truncate(keep);
        if (gridIndex == m_grids.size())
            m_grids.append(grid);
        else if (gridIndex >= 0)
            m_grids[gridIndex] = grid;
        // Outermost first, as they were collected. push() counts each one against maxElements,
        // which is why the cap was tested with impliedCount + 1.
        for (int i = 0; i < impliedCount; ++i) {
            const Kind k = implied[i];
            push(k == Kind::Table ? tableName : k == Kind::Row ? rowName : listName, k, QString(),
                 k == Kind::Table ? gridIndex : -1);
        }
        if (kind == Kind::Empty) {
            ++m_elements;
            m_out += QLatin1Char('<');
            m_out += name;
            m_out += QLatin1Char('>');
            return;
        }
        push(name, kind, m_attributes, kind == Kind::Table ? gridIndex : -1);
        // Writes the end tag straight away, so a self-closed p or td stays empty instead of taking
        // in what follows.
        if (selfClosed)
            truncate(m_stack.size() - 1);
    }

    void push(const QString &name, Kind kind, const QString &attributes, int grid)
    {
        ++m_elements;
        m_out += QLatin1Char('<');
        m_out += name;
        m_out += attributes;
        m_out += QLatin1Char('>');
        m_stack.append({name, kind, grid});
    }

    // Closes the nearest open element of this name and whatever is open inside it: b, i, x, end of
    // b writes the end of i before that of b. An end tag with no match is ignored, as the later
    // end of i would be.
    void close(const QString &name)
    {
        for (int i = m_stack.size() - 1; i >= 0; --i)
            if (m_stack.at(i).name == name) {
                truncate(i);
                return;
            }
    }

    // Brings the stack down to `size` entries, writing end tags innermost first. Does nothing when
    // it is already that short.
    void truncate(int size)
    {
        while (m_stack.size() > size) {
            m_out += QLatin1String("</");
            m_out += m_stack.constLast().name;
            m_out += QLatin1Char('>');
            m_stack.removeLast();
        }
    }

    const QString &m_in;
    QString m_out;
    QString m_name;       // of the element read last, in lower case
    QString m_attributes; // of the element opened last, as written
    QVector<Open> m_stack;
    QVector<Grid> m_grids;
    // Summed over the tables opened so far, closed ones included, with the weight of nesting
    // applied.
    qint64 m_cells = 0;
    // Includes the tables, rows and lists that were added around an element.
    int m_elements = 0;
    int m_items = 0;
    int m_cuts = 0;
    // In weighted characters, as text() counts them; tags are not part of it.
    int m_length = 0;
    bool m_full = false;
};

} // namespace

// Makes the same cuts as the version with a notice, but without telling the caller.
QString RichTextRewrite::rewrite(const QString &text)
{
    return Rewriter(text).run();
}

// notice may be null. Otherwise it is always set, to an empty string when no cap was hit, so a
// caller can tell a full rewrite by that.
QString RichTextRewrite::rewrite(const QString &text, QString *notice)
{
    Rewriter rewriter(text);
    const QString html = rewriter.run();
    if (notice) {
        QStringList said;
        const int cuts = rewriter.cuts();
        if (cuts & Rewriter::CutLength)
            said << QStringLiteral("text past %1 characters left out (in a table a character counts twice for each table around it)").arg(maxLength);
        if (cuts & Rewriter::CutElements)
            said << QStringLiteral("markup past %1 elements shown as text").arg(maxElements);
        if (cuts & Rewriter::CutDepth)
            said << QStringLiteral("markup nested past %1 levels shown as text").arg(maxDepth);
        if (cuts & Rewriter::CutTables)
            said << QStringLiteral("tables inside tables past %1 deep shown as text").arg(maxTableDepth);
        if (cuts & Rewriter::CutLists)
            said << QStringLiteral("lists inside lists past %1 deep shown as text").arg(maxListDepth);
        if (cuts & Rewriter::CutItems)
            said << QStringLiteral("list items past %1 shown as text").arg(maxListItems);
        if (cuts & Rewriter::CutCells)
            said << QStringLiteral("table cells past %1 shown as text (in a table inside another, a cell counts twice)").arg(maxCells);
        *notice = said.isEmpty() ? QString() : QStringLiteral("Shown in part: ") + said.join(QStringLiteral("; ")) + QLatin1Char('.');
    }
    return html;
}

// Adds the notice after the rewrite has closed its elements, as a paragraph of its own that does
// not count against the caps.
QString RichTextRewrite::withNotice(const QString &text)
{
    QString notice;
    QString html = rewrite(text, &notice);
    if (!notice.isEmpty())
        html += QLatin1String("<p><i>") + notice.toHtmlEscaped() + QLatin1String("</i></p>");
    return html;
}

// Returns a text within maxLength unchanged. A longer one keeps maxLength - 1 units plus the
// ellipsis, so the result never exceeds maxLength.
QString RichTextRewrite::plain(const QString &text)
{
    if (text.size() <= maxLength)
        return text;
    int cut = maxLength - 1;
    // The last unit kept would be half of a surrogate pair, so it goes as well and the result is
    // one unit shorter.
    if (text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut) + QChar(0x2026);
}

// The single test that autoText() and setText() both go by, so they agree on which texts are rich.
bool RichTextRewrite::looksLikeRichText(const QString &text)
{
    return Qt::mightBeRichText(text);
}

// The qt element around the rewrite makes Qt's own detection take the result for rich text, even
// where the rewrite begins with plain or escaped characters. Cuts are made without a notice here.
QString RichTextRewrite::autoText(const QString &text)
{
    if (!looksLikeRichText(text))
        return plain(text);
    return Rewriter(text).run(QLatin1String("<qt>"), QLatin1String("</qt>"));
}

QwtText RichTextRewrite::qwtText(const QString &text)
{
    QwtText label;
    setText(label, text);
    return label;
}

void RichTextRewrite::setText(QwtText &label, const QString &text)
{
    // Laid out once per change, not at every paint.
    CachedRichTextEngine::install();
    // The format is given explicitly in both branches, so Qwt does not have to guess it from the
    // text again.
    if (looksLikeRichText(text)) {
        label.setText(withNotice(text), QwtText::RichText);
        return;
    }
    // What the cap cut is said on a line of its own after the text.
    QString shown = plain(text);
    // A shorter result is a sure sign of a cut: the shortest text that is cut has maxLength + 1
    // units and comes back with at most maxLength.
    if (shown.size() < text.size())
        shown += QLatin1Char('\n') + QStringLiteral("Shown in part: text past %1 characters left out.").arg(maxLength);
    label.setText(shown, QwtText::PlainText);
}

// Returns the position just past the '>' that ends the tag starting at lt. With title="x>y" the
// first '>' is passed over and the one after the closing quote counts.
int RichTextRewrite::markupEnd(const QString &text, int lt)
{
    // Quoted attribute values may hold '>'.
    QChar quote;
    for (int i = lt + 1; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!quote.isNull()) {
            // Only the kind of quote that opened the value ends it, so an apostrophe inside double
            // quotes is part of the value.
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char('>')) {
            return i + 1;
        }
    }
    // No end was found, possibly because a quote was never closed; markup() then shows the rest of
    // the input as text.
    return -1;
}

/*
 * Decides whether a string may be laid out as rich text or has to be shown as plain text. The
 * public functions all rest on RichTextBound::fits(), which lets Scanner walk through the tags
 * once. The scanner keeps a stack of open elements and a row and column count for each table.
 * tag() reads one tag and checks its attributes, then open() or close() changes the stack, and a
 * table's cells are added to the total when it is popped. Too deep nesting, too many cells, too
 * large a number or a resource from outside the program makes the text unfit.
 */
#include "chart/RichTextBound.h"

#include <QTextDocument>
#include <QVector>
#include <qwt_text.h>

#include <algorithm>
#include <cmath>

namespace {

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_') || c == QLatin1Char(':');
}

// Elements that never hold others, as Qt's parser treats them.
bool isEmptyElement(const QString &name)
{
    // These are never put on the stack; otherwise a long run of br tags would count as deep
    // nesting.
    static const char *const names[] = {"br", "hr", "img", "meta", "link", "col", "area", "base", "param", "input"};
    return std::any_of(std::begin(names), std::end(names), [&](const char *n) { return name == QLatin1String(n); });
}

// One pass over the text that follows Qt's HTML parser closely enough never to see less nesting
// than it builds: every tag opens an element unless it is an empty one; a close tag closes the
// nearest open element of its name and all inside it, and is ignored without one; a cell goes
// back to its row, a row to its table, and a table is made around a stray row or cell; p and li
// do not nest in themselves.
class Scanner
{
public:
    explicit Scanner(const QString &text) : m_text(text) {}

    bool fits()
    {
        const int length = m_text.size();
        int pos = 0;
        while (pos < length) {
            const int lt = m_text.indexOf(QLatin1Char('<'), pos);
            const int textEnd = lt < 0 ? length : lt;
            // Text between tags is read as CSS only while a style element is the innermost open
            // one.
            if (!m_stack.isEmpty() && m_stack.last().name == QLatin1String("style")
                && !styleSheetFits(m_text.midRef(pos, textEnd - pos)))
                return false;
            if (lt < 0)
                break;
            pos = lt + 1;
            if (!tag(pos))
                return false;
        }
        // Tables left open at the end of the text have not been counted yet, as only pop() adds
        // their cells. The limit is therefore tested once more after this.
        while (!m_stack.isEmpty())
            pop();
        return m_cells <= RichTextBound::maxCells;
    }

private:
    struct Element
    {
        QString name;
        int table = -1; // index into m_tables for a table element
    };
    // The extent of one table as a grid, kept up to date while its rows and cells open and
    // multiplied out in pop().
    struct Table
    {
        qint64 rows = 0;
        qint64 rowExtent = 0; // rows reached by row spans
        qint64 columns = 0;   // in the current row
        qint64 widest = 0;
    };

    // Expects pos just after a '<' and leaves it after the tag, or at the end of the text if the
    // tag is not finished. False means that the whole text is unfit.
    bool tag(int &pos)
    {
        const int length = m_text.size();
        while (pos < length && m_text.at(pos).isSpace())
            ++pos;
        if (pos >= length)
            return true;
        const QChar first = m_text.at(pos);
        if (first == QLatin1Char('!')) {
            const bool comment = m_text.midRef(pos, 3) == QLatin1String("!--");
            // A comment may contain '>' and ends only at its "-->", while other declarations end
            // at the first '>'. Without an end, the rest of the text belongs to it.
            const int end = comment ? m_text.indexOf(QLatin1String("-->"), pos + 3)
                                    : m_text.indexOf(QLatin1Char('>'), pos);
            pos = end < 0 ? length : end + (comment ? 3 : 1);
            return true;
        }
        if (first == QLatin1Char('/')) {
            ++pos;
            const QString name = word(pos);
            const int end = m_text.indexOf(QLatin1Char('>'), pos);
            pos = end < 0 ? length : end + 1;
            close(name);
            return true;
        }
        const QString name = word(pos);
        int colSpan = 1;
        int rowSpan = 1;
        // Attributes up to the tag's end.
        while (pos < length) {
            const QChar c = m_text.at(pos);
            if (c == QLatin1Char('>')) {
                ++pos;
                break;
            }
            // A slash inside a tag has no effect, so <b/> opens an element just as <b> does.
            if (c.isSpace() || c == QLatin1Char('/')) {
                ++pos;
                continue;
            }
            const QString key = word(pos).toLower();
            // A character that cannot start a name, such as a stray quote, has to be stepped over,
            // or the loop would stay on it for ever.
            if (key.isEmpty()) {
                ++pos;
                continue;
            }
            while (pos < length && m_text.at(pos).isSpace())
                ++pos;
            QString value;
            if (pos < length && m_text.at(pos) == QLatin1Char('=')) {
                ++pos;
                while (pos < length && m_text.at(pos).isSpace())
                    ++pos;
                value = attributeValue(pos);
            }
            if (!attributeFits(key, value))
                return false;
            if (key == QLatin1String("colspan"))
                colSpan = span(value);
            else if (key == QLatin1String("rowspan"))
                rowSpan = span(value);
        }
        // Nothing is opened for a tag without a name, such as <>, though any attributes in it have
        // been checked.
        if (name.isEmpty())
            return true;
        // A style sheet from a file would be read whole.
        if (name == QLatin1String("link"))
            return false;
        open(name, colSpan, rowSpan);
        return depthFits();
    }

    QString word(int &pos) const
    {
        const int start = pos;
        while (pos < m_text.size() && isNameChar(m_text.at(pos)))
            ++pos;
        // Names are made lower case here, which the comparisons in the rest of the scanner count
        // on.
        return m_text.mid(start, pos - start).toLower();
    }

    QString attributeValue(int &pos) const
    {
        const int length = m_text.size();
        if (pos >= length)
            return QString();
        const QChar quote = m_text.at(pos);
        // A quoted value may contain spaces and '>', so only the same quote ends it; without one
        // it takes the rest of the text.
        if (quote == QLatin1Char('"') || quote == QLatin1Char('\'')) {
            const int end = m_text.indexOf(quote, pos + 1);
            const int stop = end < 0 ? length : end;
            const QString value = m_text.mid(pos + 1, stop - pos - 1);
            pos = end < 0 ? length : end + 1;
            return value;
        }
        const int start = pos;
        while (pos < length && !m_text.at(pos).isSpace() && m_text.at(pos) != QLatin1Char('>'))
            ++pos;
        return m_text.mid(start, pos - start);
    }

    static int span(const QString &value)
    {
        bool ok = false;
        const int n = value.trimmed().toInt(&ok);
        // What is not a whole number counts as 1, and so do 0 and negative numbers.
        return ok ? std::max(1, std::min(n, int(RichTextBound::maxNumber))) : 1;
    }

    static bool resourceFits(const QString &value)
    {
        // Only what is built into the program; any other name is read as a file.
        const QString v = value.trimmed();
        return v.startsWith(QLatin1String(":/")) || v.startsWith(QLatin1String("qrc:/"));
    }

    static bool attributeFits(const QString &key, const QString &value)
    {
        if (key == QLatin1String("src") || key == QLatin1String("background"))
            return resourceFits(value);
        // These hold free text or a target, where a large number has no effect on the layout.
        if (key == QLatin1String("href") || key == QLatin1String("title") || key == QLatin1String("alt")
            || key == QLatin1String("name"))
            return true;
        // Qt reads numbers with QString::toDouble, which takes "inf" and "nan".
        QString v = value.trimmed().toLower();
        // One sign is taken off so that "-inf" is found as well as "inf". This copy serves only
        // that test; the checks below get the value as written.
        if (v.startsWith(QLatin1Char('+')) || v.startsWith(QLatin1Char('-')))
            v.remove(0, 1);
        if (v.startsWith(QLatin1String("inf")) || v.startsWith(QLatin1String("nan")))
            return false;
        if (key == QLatin1String("style"))
            return styleSheetFits(QStringRef(&value));
        return numbersFit(QStringRef(&value));
    }

    static bool styleSheetFits(const QStringRef &css)
    {
        // Anything loaded from CSS is refused, even a resource built into the program.
        if (css.contains(QLatin1String("url("), Qt::CaseInsensitive)
            || css.contains(QLatin1String("@import"), Qt::CaseInsensitive))
            return false;
        return numbersFit(css);
    }

    // Every number that does not belong to a word or a colour (#a0e1ff) is at most maxNumber.
    static bool numbersFit(const QStringRef &text)
    {
        const int length = text.size();
        int pos = 0;
        while (pos < length) {
            const QChar c = text.at(pos);
            // A sign is not part of the number, so -50 is checked as 50 and the limit holds for
            // the size in both directions.
            const bool startsNumber =
                c.isDigit() || (c == QLatin1Char('.') && pos + 1 < length && text.at(pos + 1).isDigit());
            if (!startsNumber) {
                ++pos;
                continue;
            }
            const QChar before = pos > 0 ? text.at(pos - 1) : QChar();
            // The digit in "h1" or the digits in "#123456" belong to a name or colour. They are
            // still read to their end below, so that pos moves past them, but are not compared
            // with the limit.
            const bool inWord = before.isLetterOrNumber() || before == QLatin1Char('#') || before == QLatin1Char('_');
            const int start = pos;
            while (pos < length && text.at(pos).isDigit())
                ++pos;
            if (pos + 1 < length && text.at(pos) == QLatin1Char('.') && text.at(pos + 1).isDigit()) {
                ++pos;
                while (pos < length && text.at(pos).isDigit())
                    ++pos;
            }
            // An 'e' belongs to the number only if digits follow, after a sign or not: "1e9" is
            // read as a whole, while "2em" is read as 2.
            if (pos < length && (text.at(pos) == QLatin1Char('e') || text.at(pos) == QLatin1Char('E'))) {
                int e = pos + 1;
                if (e < length && (text.at(e) == QLatin1Char('+') || text.at(e) == QLatin1Char('-')))
                    ++e;
                if (e < length && text.at(e).isDigit()) {
                    pos = e;
                    while (pos < length && text.at(pos).isDigit())
                        ++pos;
                }
            }
            if (inWord)
                continue;
            const double value = text.mid(start, pos - start).toDouble();
            if (!std::isfinite(value) || value > RichTextBound::maxNumber)
                return false;
        }
        return true;
    }

    int tableDepth() const
    {
        // Tables made around a stray row or cell count too, since push() gives them an index like
        // any other.
        return int(std::count_if(m_stack.cbegin(), m_stack.cend(), [](const Element &e) { return e.table >= 0; }));
    }

    bool depthFits() const
    {
        // m_cells holds only the tables closed so far; those still open are added when they are
        // popped.
        return m_stack.size() <= RichTextBound::maxDepth && tableDepth() <= RichTextBound::maxTableDepth
               && m_cells <= RichTextBound::maxCells;
    }

    int lastIndexOf(std::initializer_list<const char *> names) const
    {
        // Searches from the innermost element outwards, so the nearest match of any of the names
        // wins; -1 if there is none.
        for (int i = m_stack.size() - 1; i >= 0; --i)
            for (const char *n : names)
                if (m_stack.at(i).name == QLatin1String(n))
                    return i;
        return -1;
    }

    void truncate(int size)
    {
        // Goes through pop() one element at a time instead of shrinking the stack at once, so that
        // the cells of each table dropped are counted.
        while (m_stack.size() > size)
            pop();
    }

    void pop()
    {
        const Element e = m_stack.takeLast();
        if (e.table >= 0) {
            const Table &t = m_tables.at(e.table);
            // Two rows with at most 3 columns, where a cell in the first row spans 5 rows, count
            // as 5 * 3 = 15 cells. A table whose rows have no cells counts as one column wide.
            m_cells += std::max(t.rows, t.rowExtent) * std::max<qint64>(t.widest, 1);
        }
    }

    void push(const QString &name)
    {
        Element e;
        e.name = name;
        if (name == QLatin1String("table")) {
            // An index and not a pointer, because m_tables may move its storage as it grows.
            // Entries are never removed, so the index stays right.
            e.table = m_tables.size();
            m_tables.append(Table());
        }
        m_stack.append(e);
    }

    Table *currentTable()
    {
        for (int i = m_stack.size() - 1; i >= 0; --i)
            if (m_stack.at(i).table >= 0)
                return &m_tables[m_stack.at(i).table];
        return nullptr;
    }

    void startRow()
    {
        const int section = lastIndexOf({"table", "thead", "tbody", "tfoot"});
        if (section < 0)
            push(QStringLiteral("table"));
        else
            truncate(section + 1);
        Table *t = currentTable();
        ++t->rows;
        // Columns are counted anew in each row, while widest keeps the largest count of all rows.
        t->columns = 0;
        push(QStringLiteral("tr"));
    }

    void open(const QString &name, int colSpan, int rowSpan)
    {
        if (name == QLatin1String("td") || name == QLatin1String("th")) {
            const int row = lastIndexOf({"tr"});
            if (row < 0)
                startRow();
            else
                truncate(row + 1);
            Table *t = currentTable();
            t->columns += colSpan;
            t->widest = std::max(t->widest, t->columns);
            // rows already includes the current row, hence the - 1: a cell in row 2 that spans 3
            // rows reaches row 4.
            t->rowExtent = std::max(t->rowExtent, t->rows - 1 + rowSpan);
            push(name);
            return;
        }
        if (name == QLatin1String("tr")) {
            startRow();
            return;
        }
        if (isEmptyElement(name))
            return;
        // Only a p or li that is itself innermost is closed: <p>a<p>b keeps one p open, but
        // <p><b><p> keeps two, which can only count too much nesting and not too little.
        if ((name == QLatin1String("p") || name == QLatin1String("li")) && !m_stack.isEmpty()
            && m_stack.last().name == name)
            pop();
        push(name);
    }

    void close(const QString &name)
    {
        for (int i = m_stack.size() - 1; i >= 0; --i) {
            if (m_stack.at(i).name == name) {
                // Drops the matching element too, along with all opened inside it.
                truncate(i);
                return;
            }
        }
    }

    // A reference, so the string has to outlive the scanner.
    const QString &m_text;
    QVector<Element> m_stack;
    QVector<Table> m_tables;
    qint64 m_cells = 0;
};

} // namespace

bool RichTextBound::fits(const QString &text)
{
    // Text without a tag fits at any length, so this comes before the length limit, which is there
    // for text that has to be scanned.
    if (!text.contains(QLatin1Char('<')))
        return true;
    if (text.size() > maxLength)
        return false;
    return Scanner(text).fits();
}

bool RichTextBound::showsAsRichText(const QString &text)
{
    // Needs both: Qt has to take the text for rich text, and the text has to be within the limits.
    return Qt::mightBeRichText(text) && fits(text);
}

Qt::TextFormat RichTextBound::format(const QString &text)
{
    // AutoText leaves the choice to Qt, so fitting text without markup is still shown as plain
    // text. Unfit text appears with its tags as they are written.
    return fits(text) ? Qt::AutoText : Qt::PlainText;
}

QwtText RichTextBound::qwtText(const QString &text)
{
    // The same choice as in format(), in the terms of QwtText.
    return QwtText(text, fits(text) ? QwtText::AutoText : QwtText::PlainText);
}

/*
 * Checks how RichTextRewrite turns text into a closed, capped subset of HTML, and what Qt and Qwt
 * then make of it. Three static tables of texts, rewriteRows, cellRows and nestingRows, hand their
 * rows to a sink: each feeds a test of exact results, and all three also feed
 * anyTextComesOutWithinTheCaps, which drops the expected values and checks general properties. A
 * row added to one of them is therefore tested twice. The remaining tests cover the notice about
 * what was cut, the cutting of plain text and the choice between plain and rich. Expected values
 * mix the cap constants with literal numbers such as 16384 and 200, so changing a cap means
 * changing rows too.
 */
#include "common/TestMain.h"

#include "chart/RichTextRewrite.h"

#include <QAbstractTextDocumentLayout>
#include <QRegularExpression>
#include <QTest>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <qwt_text.h>

#include <functional>

namespace {

using R = RichTextRewrite;

// Only the unit is repeated; inner follows once, and nothing is closed. repeated("<div>", 2) gives
// "<div><div>x", so the rewrite has to supply the close tags itself.
QString repeated(const char *unit, int times, const char *inner = "x")
{
    return QString::fromLatin1(unit).repeated(times) + QString::fromLatin1(inner);
}

// Rows and cells are left open on purpose: the next <td>, <tr> or </table> has to end them.
// table(1, 2) gives "<table><tr><td><td></table>".
QString table(int rows, int columns, const char *cell = "<td>")
{
    QString html = QStringLiteral("<table>");
    for (int r = 0; r < rows; ++r)
        html += QStringLiteral("<tr>") + QString::fromLatin1(cell).repeated(columns);
    return html + QStringLiteral("</table>");
}

// The same table with every element closed, as the rewrite writes it.
QString closedTable(int rows, int columns, const char *content = "")
{
    QString html = QStringLiteral("<table>");
    for (int r = 0; r < rows; ++r)
        html += QStringLiteral("<tr>") + (QStringLiteral("<td>") + QLatin1String(content) + QStringLiteral("</td>")).repeated(columns)
                + QStringLiteral("</tr>");
    return html + QStringLiteral("</table>");
}

// Builds the expected form of well-nested output: depth open tags, inner once, then as many close
// tags. Since the name is the same at each level, the order of the close tags needs no care.
QString nestedClosed(const char *name, int depth, const QString &inner = QStringLiteral("x"))
{
    const QString n = QString::fromLatin1(name);
    return QStringLiteral("<%1>").arg(n).repeated(depth) + inner + QStringLiteral("</%1>").arg(n).repeated(depth);
}

// Each table of shapes is given to a sink: as rows of its own test, or as shapes for the
// properties that hold for any text.
template <typename T>
using Sink = std::function<void(const char *name, const QString &text, const T &expected)>;

int tables(const QTextFrame *frame)
{
    int n = 0;
    // A frame that is no table still gets searched, and a table's own child frames are searched
    // too, so tables inside cells are counted at whatever depth they lie.
    for (QTextFrame *child : frame->childFrames())
        n += (qobject_cast<QTextTable *>(child) ? 1 : 0) + tables(child);
    return n;
}

const QStringList &subset()
{
    // The names are split at single spaces, so each piece of the literal but the last must end in
    // one; without it "h6" and "blockquote" would fuse into one name. Names such as html, tbody
    // and img are absent, so output that let one of them through as a tag fails the property test.
    static const QStringList names = QStringLiteral(
                                         "b i u s sub sup span font em strong small big code abbr cite q a p div h1 h2 h3 h4 h5 h6 "
                                         "blockquote pre dl dt dd br hr table tr td th ul ol li")
                                         .split(QLatin1Char(' '));
    return names;
}

} // namespace

// Qt Test runs each private slot and first calls the slot of the same name ending in _data to fill
// its rows. The shared row tables sit in plain private sections between the slots, so that they
// are not run as tests themselves.
class tst_RichTextRewrite : public QObject
{
    Q_OBJECT

private slots:
    // What is written for what is given: the subset stays, closed; anything else is text.
    void rewrite_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // The sink adapts the shared table to this test's two columns. Other tests pass sinks that
        // take the same arguments but leave out the expected value.
        rewriteRows([](const char *name, const QString &text, const QString &expected) {
            QTest::newRow(name) << text << expected;
        });
    }
    void rewrite()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(R::rewrite(text), expected);
    }

private:
    static void rewriteRows(const Sink<QString> &row)
    {
        // What a study draws or a help page shows in practice stays rich text.
        row("plain", QStringLiteral("Buy 1.23456789e7"), QStringLiteral("Buy 1.23456789e7"));
        row("bold", QStringLiteral("<b>Buy</b> here"), QStringLiteral("<b>Buy</b> here"));
        row("colour", QStringLiteral("<font color=\"#ff0000\" size=4>Sell</font>"),
            QStringLiteral("<font color=\"#ff0000\" size=\"4\">Sell</font>"));
        // A style is filtered property by property: margin-left is dropped, while colour and font
        // size next to it stay.
        row("style", QStringLiteral("<span style=\"color:#a0e1ff; font-size:14pt; margin-left:-20px\">x</span>"),
            QStringLiteral("<span style=\"color:#a0e1ff; font-size:14pt\">x</span>"));
        // The html, head and body tags vanish without a trace, but the style element shows as
        // text. The second <p> is not ended by the list or the table, so its close tag comes at
        // the very end, after the link.
        row("help page",
            QStringLiteral("<html><head><style>td { padding: 4px }</style></head><body><h1>Bands</h1>"
                           "<p>One<p>Two<ul><li>a<li>b<li>c</ul><table border=1 cellpadding=3 width=100%>"
                           "<tr><th>Name<th>Default<tr><td>period<td>20<tr><td>width<td>2.5</table>"
                           "<a href=\"https://example.org/12345678901\">more</a></body></html>"),
            QStringLiteral("&lt;style&gt;td { padding: 4px }&lt;/style&gt;<h1>Bands</h1><p>One</p><p>Two<ul><li>a</li>"
                           "<li>b</li><li>c</li></ul><table border=\"1\" cellpadding=\"3\" width=\"100%\"><tr><th>Name</th>"
                           "<th>Default</th></tr><tr><td>period</td><td>20</td></tr><tr><td>width</td><td>2.5</td></tr>"
                           "</table><a href=\"https://example.org/12345678901\">more</a></p>"));
        row("two tables deep", repeated("<table><tr><td>", 2),
            QStringLiteral("<table><tr><td>").repeated(2) + QStringLiteral("x")
                + QStringLiteral("</td></tr></table>").repeated(2));
        // Each <p> closes the one before it, so 2000 of them stay one level deep and none meets
        // the depth cap.
        row("many flat paragraphs", repeated("<p>line", 2000, ""), QStringLiteral("<p>line</p>").repeated(2000));
        row("nested 30", repeated("<div>", 30), nestedClosed("div", 30));
        row("closed nesting", QStringLiteral("<b>x</b>").repeated(2000), QStringLiteral("<b>x</b>").repeated(2000));
        row("rows unclosed", table(50, 4, "<td>v"), closedTable(50, 4, "v"));
        // Replacing each "<tr>" also puts a "</tr>" before the first row, where no row is open;
        // that close tag must be dropped without closing the table.
        row("rows closed", table(50, 4, "<td>v</td>").replace(QStringLiteral("<tr>"), QStringLiteral("</tr><tr>")),
            closedTable(50, 4, "v"));
        // Tags inside the comment are escaped with it and open nothing. If the three divs counted
        // as elements, close tags for them would appear in the output.
        row("comment", QStringLiteral("<!-- <div><div><div> --><b>x</b>"),
            QStringLiteral("&lt;!-- &lt;div&gt;&lt;div&gt;&lt;div&gt; --&gt;<b>x</b>"));
        // Attributes outside the subset, such as target, are dropped and the quotes become double.
        // A javascript address loses its href but keeps the <a>, unlike the file links below,
        // whose open tag turns into text.
        row("links", QStringLiteral("<a href='https://n.test/?a=1&amp;b=2' target=_blank>y</a><a href=\"javascript:x()\">z</a>"),
            QStringLiteral("<a href=\"https://n.test/?a=1&amp;b=2\">y</a><a>z</a>"));
        // A link to a file is not followed from a chart, but shown as the text it is.
        row("file link", QStringLiteral("<a href=\"file:///home/me/notes.txt\">notes</a> here"),
            QStringLiteral("&lt;a href=\"file:///home/me/notes.txt\"&gt;notes here"));
        // Once the open tag has become text, no link is open, so the "</a>" matches nothing and is
        // dropped rather than shown. The surrounding <b> is not affected.
        row("path link", QStringLiteral("<b><a href='/etc/hosts'>hosts</a></b>"),
            QStringLiteral("<b>&lt;a href='/etc/hosts'&gt;hosts</b>"));
        // A drive path counts as a link to a file as well. The tag is shown as it was given,
        // capitals included, whereas a tag that is kept is written in lower case.
        row("drive link", QStringLiteral("<A HREF=C:\\data\\x.csv>x</A>"), QStringLiteral("&lt;A HREF=C:\\data\\x.csv&gt;x"));

        // Table parts without their table: a table is made around them, as Qt would.
        row("rows without a table", QStringLiteral("<tbody><tr><td>x"),
            QStringLiteral("<table><tr><td>x</td></tr></table>"));
        // A row can't hold text directly, so "x" ends the row and the table made for it and lands
        // after them.
        row("row without a table", QStringLiteral("Note<tbody><tr>x"), QStringLiteral("Note<table><tr></tr></table>x"));
        row("cells without a row", QStringLiteral("<td>x<th>y"),
            QStringLiteral("<table><tr><td>x</td><th>y</th></tr></table>"));
        // The <tbody> ends the open cell and row but stays within the table, so the next <tr> is a
        // second row of the same table, not a nested one.
        row("section in a cell", QStringLiteral("<table><tr><td><tbody><tr><td>x"),
            QStringLiteral("<table><tr><td></td></tr><tr><td>x</td></tr></table>"));
        // The list item stays open around the table made for the row, since a block is allowed
        // inside an item.
        row("row in a list item", QStringLiteral("<ul><li>a<tr><td>b"),
            QStringLiteral("<ul><li>a<table><tr><td>b</td></tr></table></li></ul>"));
        // Blank text between <table> and <tr> is dropped, but " x" ends the table. The <td> after
        // it then finds no table open and gets a new one.
        row("text between rows", QStringLiteral("<table> <tr> x<td>y"),
            QStringLiteral("<table><tr></tr></table> x<table><tr><td>y</td></tr></table>"));
        row("items without a list", QStringLiteral("<li>a<li>b"), QStringLiteral("<ul><li>a</li><li>b</li></ul>"));
        // Text directly in a list ends that list, so the later item gets a list made for it. That
        // one is a <ul>, although the text had opened an <ol>.
        row("text in a list", QStringLiteral("<ol>a<li>b"), QStringLiteral("<ol></ol>a<ul><li>b</li></ul>"));

        // Past a cap the tag is text; what it holds still shows.
        row("tables 4 deep", repeated("<table><tr><td>", 4),
            QStringLiteral("<table><tr><td>").repeated(2)
                + QStringLiteral("&lt;table&gt;</td></tr><tr><td>&lt;table&gt;</td></tr><tr><td>x</td></tr></table></td></tr></table>"));
        // The item past the cap doesn't end the one before it: with a cap of 256, 255 items are
        // closed as usual and the last holds "x", the escaped tag and the second "x".
        row("list items", QStringLiteral("<ul>") + QStringLiteral("<li>x").repeated(R::maxListItems + 1),
            QStringLiteral("<ul>") + QStringLiteral("<li>x</li>").repeated(R::maxListItems - 1)
                + QStringLiteral("<li>x&lt;li&gt;x</li></ul>"));
        // 33 tags are given and 32 are written; the last becomes text inside the innermost div.
        row("div 33 deep", repeated("<div>", 33), nestedClosed("div", 32, QStringLiteral("&lt;div&gt;x")));
        // The ninth <ul> becomes text in the eighth item. The <li> after it then belongs to the
        // eighth list, so it ends that item and starts another beside it, where the "x" ends up.
        row("lists 9 deep", repeated("<ul><li>", 9),
            QStringLiteral("<ul><li>").repeated(8) + QStringLiteral("&lt;ul&gt;</li><li>x")
                + QStringLiteral("</li></ul>").repeated(8));
        // A close tag with no matching open element is dropped and must not close something else.
        // So the 40 <b> pile up: 32 nest and the last 8 are text.
        row("close tags of others", QStringLiteral("<b></i>").repeated(40),
            nestedClosed("b", 32, QStringLiteral("&lt;b&gt;").repeated(8)));
        // Qt has no self-closing span, so it is written as an open and a close tag. All 40 stand
        // side by side, which is why the depth cap of 32 doesn't apply.
        row("self-closed", repeated("<span/>", 40), QStringLiteral("<span></span>").repeated(40) + QLatin1Char('x'));
        row("unclosed", QStringLiteral("<b><i>x"), QStringLiteral("<b><i>x</i></b>"));
        // "</b>" has to close the <i> inside it first; the "</i>" that comes later then matches
        // nothing and is dropped.
        row("closed out of order", QStringLiteral("<b>x<i>y</b>z</i>"), QStringLiteral("<b>x<i>y</i></b>z"));
        row("elements", QStringLiteral("<br>").repeated(R::maxElements + 2),
            QStringLiteral("<br>").repeated(R::maxElements) + QStringLiteral("&lt;br&gt;&lt;br&gt;"));

        // Numbers in attributes within their caps.
        row("cell padding", QStringLiteral("<table cellpadding=100000000 cellspacing=21 border=20><tr><td>x</table>"),
            QStringLiteral("<table border=\"20\" cellpadding=\"20\" cellspacing=\"20\"><tr><td>x</td></tr></table>"));
        row("cell spacing nan", QStringLiteral("<table cellspacing=nan><tr><td>x</table>"),
            QStringLiteral("<table><tr><td>x</td></tr></table>"));
        row("padding inf", QStringLiteral("<table cellpadding=' -Inf'><tr><td>x</table>"),
            QStringLiteral("<table><tr><td>x</td></tr></table>"));
        // A number with an exponent isn't read as a number here: the attribute is dropped instead
        // of being held to 20 as the plain 100000000 is.
        row("padding exponent", QStringLiteral("<table cellpadding=1e8><tr><td>x</table>"),
            QStringLiteral("<table><tr><td>x</td></tr></table>"));
        // Percentages are held to 100 and lose inner blanks, so 250% becomes 100% and "50 %"
        // becomes 50%. The table's huge pixel width is dropped rather than reduced.
        row("widths", QStringLiteral("<table width=100000><tr><td width=250%>x<td width=\"50 %\">y</table>"),
            QStringLiteral("<table><tr><td width=\"100%\">x</td><td width=\"50%\">y</td></tr></table>"));
        // A span of 1 says nothing and is left out, as are 0 and negative ones. 999999999999
        // doesn't fit in 32 bits, yet must come out as the largest span, 50, and not wrap round or
        // be dropped.
        row("spans", QStringLiteral("<table><tr><td colspan=1 rowspan=0>x<td colspan=999999999999 rowspan=-3>y</table>"),
            QStringLiteral("<table><tr><td>x</td><td colspan=\"50\">y</td></tr></table>"));
        // Relative and absolute sizes have different caps: +9 becomes +4 with its sign kept, 100
        // becomes 7, and a size that is no number is left out.
        row("font sizes", QStringLiteral("<font size=+9 face=\"Sans, serif\">a</font><font size=100>b</font><font size=x>c</font>"),
            QStringLiteral("<font size=\"+4\" face=\"Sans, serif\">a</font><font size=\"7\">b</font><font>c</font>"));
        row("style numbers", QStringLiteral("<p style=\"margin-left:1000000000px; font-size:9999pt\">x</p>"),
            QStringLiteral("<p style=\"font-size:72pt\">x</p>"));

        // Resources, scripts and style sheets are text.
        row("resource image", QStringLiteral("<img src=\":/icons/vantorel.png\" width=16>"),
            QStringLiteral("&lt;img src=\":/icons/vantorel.png\" width=16&gt;"));
        row("image file", QStringLiteral("<p>x<IMG SRC=file:///tmp/pipe>"),
            QStringLiteral("<p>x&lt;IMG SRC=file:///tmp/pipe&gt;</p>"));
        // The attribute that would load a file is dropped while its cell stays, in contrast to img
        // and link, where the whole tag turns into text.
        row("cell background", QStringLiteral("<table><tr><td background=/dev/zero>x</table>"),
            QStringLiteral("<table><tr><td>x</td></tr></table>"));
        row("style sheet link", QStringLiteral("<link rel=stylesheet href=/dev/zero><b>x</b>"),
            QStringLiteral("&lt;link rel=stylesheet href=/dev/zero&gt;<b>x</b>"));
        row("style url", QStringLiteral("<p style=\"background-image: URL(/dev/zero)\">x</p>"), QStringLiteral("<p>x</p>"));
        row("style import", QStringLiteral("<style>@import '/dev/zero';</style>"),
            QStringLiteral("&lt;style&gt;@import '/dev/zero';&lt;/style&gt;"));
        row("script", QStringLiteral("<script>alert(1)</script>"),
            QStringLiteral("&lt;script&gt;alert(1)&lt;/script&gt;"));
        row("doctype", QStringLiteral("<!DOCTYPE html><b>x</b>"), QStringLiteral("<b>x</b>"));

        // Entities: read, and written again as text; none ever becomes a tag.
        row("entities", QStringLiteral("a &amp; b &nbsp;&eacute; &#65;&#x42; &unknown; &#0; & ; &#99999999;"),
            QStringLiteral("a &amp; b &nbsp;&eacute; AB &unknown; \uFFFD &amp; ; \uFFFD"));
        // Decimal and hexadecimal references to < and > are decoded and then escaped again, so
        // what they spell reads as text and builds no table.
        row("entities of tags", QStringLiteral("&lt;table&gt;&#60;tr&#62;&#x3c;td&#x3E;x"),
            QStringLiteral("&lt;table&gt;&lt;tr&gt;&lt;td&gt;x"));
        // A "<" followed by a space or a digit doesn't begin a tag, and is escaped where it
        // stands.
        row("stray less-than", QStringLiteral("1 < 2 and 3<4 > 0"), QStringLiteral("1 &lt; 2 and 3&lt;4 &gt; 0"));
        row("unterminated tag", QStringLiteral("<b>text <i"), QStringLiteral("<b>text &lt;i</b>"));
        // The quote opened in the first tag is never closed, so the ">" after it doesn't end the
        // tag. With no end found, the rest of the text is escaped, the <b> included.
        row("open quote hides the end", QStringLiteral("<a \"> <b>x</b>"),
            QStringLiteral("&lt;a \"&gt; &lt;b&gt;x&lt;/b&gt;"));

        // The length of the text, tags shown as text counted in.
        row("length at the cap", QStringLiteral("<b>") + QString(R::maxLength, QLatin1Char('x')),
            QStringLiteral("<b>") + QString(R::maxLength, QLatin1Char('x')) + QStringLiteral("</b>"));
        // The ellipsis counts towards the cap: 16383 characters and the ellipsis make 16384.
        // Nothing after the cut is written, not even the <i> tag, but the open <b> is still
        // closed.
        row("length past the cap", QStringLiteral("<b>") + QString(R::maxLength + 1, QLatin1Char('x')) + QStringLiteral("<i>y"),
            QStringLiteral("<b>") + QString(R::maxLength - 1, QLatin1Char('x')) + QChar(0x2026) + QStringLiteral("</b>"));
        // Each "<x>" counts as the three characters a reader sees, not the nine of its escaped
        // form. 16384 / 3 gives 5461 whole tags, or 16383 characters, and the ellipsis fills the
        // last place.
        row("tags as text past the cap", QStringLiteral("<x>").repeated(R::maxLength),
            QStringLiteral("&lt;x&gt;").repeated(R::maxLength / 3) + QChar(0x2026));
    }

private slots:
    // The caps on tables count the grid Qt builds: rows and columns a cell spans count as
    // cells, and a row holds the columns that cells from rows above span down into it.
    void cellsCountTheirSpans_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("cells"); // td written
        cellRows([](const char *name, const QString &text, const int &cells) { QTest::newRow(name) << text << cells; });
    }
    void cellsCountTheirSpans()
    {
        QFETCH(QString, text);
        QFETCH(int, cells);
        // Counting "<td" finds real cells alone, because a cell refused by a cap is written as
        // "&lt;td" and doesn't match.
        QCOMPARE(R::rewrite(text).count(QStringLiteral("<td")), cells);
    }

private:
    static void cellRows(const Sink<int> &row)
    {
        row("cells 200", table(1, 200), 200);
        row("cells 201", table(1, 201), 200);
        row("cells 2 by 100", table(2, 100), 200);
        // The cap covers the whole text and not each table: the first table uses up all 200 cells,
        // so the one cell of the second is refused.
        row("cells 2 by 100 and one", table(2, 100) + table(1, 1), 200);
        row("grid", table(11, 20), 200);
        row("grids together", table(15, 15).repeated(3), 200);
        row("span of 10 by 20", QStringLiteral("<table><tr><td colspan=10 rowspan=20>x</table>"), 1);
        // 10 columns by 21 rows make 210 cells, so the cell is refused outright; its spans are not
        // shrunk to fit.
        row("span of 10 by 21", QStringLiteral("<table><tr><td colspan=10 rowspan=21>x</table>"), 0);
        row("span of 50 by 50", QStringLiteral("<table><tr><td colspan=50 rowspan=50>x</table>"), 0);
        // "a" takes 10 columns in one row. "b" would stretch the table to 50 rows of 11 columns,
        // 550 cells, although its own span covers just 50, so only "a" is written.
        row("row span alone", QStringLiteral("<table><tr><td colspan=10>a<td rowspan=50>b</table>"), 1);
        row("row spans of two cells", QStringLiteral("<table><tr><td rowspan=10 colspan=20>a<td rowspan=10 colspan=20>b"), 1);
        // The count is rows times columns of the whole grid. "a" makes 4 rows of 45, or 180. Each
        // "b" in the second row widens all 4 rows by one: five of them give 4 x 50 = 200, and the
        // sixth would give 204. Together with "a" that leaves 6 cells.
        row("spans carried down", QStringLiteral("<table><tr><td rowspan=4 colspan=45>a<tr>") + repeated("<td>b", 6, ""), 6);
        // The first table takes 100 cells and the second would take 110, 210 together, so its cell
        // is refused though either table would fit alone.
        row("spans of two tables", QStringLiteral("<table><tr><td rowspan=10 colspan=10>a</table><table><tr><td rowspan=10 colspan=11>b"), 1);
        // Each 999 is held to 50. With two rows, the first wide cell makes 2 x 50 = 100 and the
        // second 2 x 100 = 200; a third would make 300. "x" and two wide cells remain.
        row("column span", QStringLiteral("<table><tr><td>x<tr>") + QStringLiteral("<td colspan=999>").repeated(300), 3);
        // A cell of a table inside another counts twice: Qt lays it out once for each table.
        row("cells of a table in a cell", QStringLiteral("<table><tr><td>") + table(1, 120), 100);
        // The outer cell costs 1 and each cell of the second table 2, so 1 + 99 x 2 = 199 and one
        // more would pass 200: 100 cells in all. Further <table> tags are text, and the rows after
        // them continue the second table.
        row("tables 10000 deep", repeated("<table><tr><td>", 10000), 100);
    }

private slots:
    // Nesting is counted on what is open at once: a close tag closes what it names and all
    // inside it, a cell goes back to its row, p and li close their own kind.
    void nestingIsCounted_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("whole"); // no tag turned to text, no text cut
        nestingRows([](const char *name, const QString &text, const bool &whole) { QTest::newRow(name) << text << whole; });
    }
    void nestingIsCounted()
    {
        QFETCH(QString, text);
        QFETCH(bool, whole);
        const QString out = R::rewrite(text);
        // An escaped "<" or an ellipsis is taken as the sign of a cap at work. This holds only
        // while no row below contains such characters, or a tag outside the subset, in its own
        // text.
        QCOMPARE(!out.contains(QLatin1String("&lt;")) && !out.contains(QChar(0x2026)), whole);
    }

private:
    static void nestingRows(const Sink<bool> &row)
    {
        row("one", repeated("<div>", 1), true);
        row("two", repeated("<div>", 2), true);
        row("three", repeated("<div>", 3), true);
        row("32", repeated("<div>", 32), true);
        row("33", repeated("<div>", 33), false);
        row("33 closed by an outer one", QStringLiteral("<i>") + repeated("<div>", 33, "</i>"), false);
        // Each round opens 20 and closes one, so 19 stay open after the first round and the second
        // would reach 39, past the 32 allowed.
        row("closed at 20 then 20", repeated("<div>", 20, "</div>").repeated(20), false);
        // Here the "</i>" closes its <i> and all 20 divs inside it, so each round starts from
        // nothing and the depth never passes 21.
        row("closed by outer", (QStringLiteral("<i>") + repeated("<div>", 20, "</i>")).repeated(20), true);
        row("paragraphs", repeated("<p>", 100), true);
        row("list items", repeated("<li>", 100), true);
        // dt and dd end each other, so one round leaves just a dl and a dd open: ten rounds are 20
        // deep. Ten nested dl also show that the cap of 8 on lists doesn't count them.
        row("definitions", repeated("<dl><dt>a<dd>b<dt>c<dd>", 10), true);
        row("cells of a row", QStringLiteral("<table><tr>") + repeated("<td>", 200), true);
        row("rows of a table", QStringLiteral("<table>") + repeated("<tr><td>", 200), true);
        // Each <td> has to end the <b> left open in the cell before it. Otherwise the bold
        // elements would pile up and pass 32 long before the 200th cell.
        row("bold in cells", QStringLiteral("<table><tr>") + repeated("<td><b>", 200), true);
        row("table closed by tag", repeated("<table><tr><td>x</table>", 100), true);
        row("tables 2", repeated("<table><tr><td>", 2), true);
        row("tables 3", repeated("<table><tr><td>", 3), false);
        // The same text as three nested tables, written as an outer cell around two, so it fails
        // for the same reason.
        row("tables 2 in a cell", QStringLiteral("<table><tr><td>") + repeated("<table><tr><td>", 2), false);
        row("lists 8", repeated("<ol><li>", 8), true);
        row("lists 9", repeated("<ol><li>", 9), false);
        row("fonts 32", repeated("<font size=+9 color=red face=Sans>", 32), true);
        row("fonts 100000", repeated("<font color=red>", 100000), false);
        row("b 100000 deep", repeated("<b>", 100000), false);
        row("tables 100 deep", repeated("<table><tr><td>", 100), false);
    }

private slots:
    // For any text: the rewrite is well-formed HTML of the subset, within every cap; rewriting
    // it again gives it back; Qt builds no table it did not write, and lays it out at a
    // label's width.
    void anyTextComesOutWithinTheCaps_data()
    {
        QTest::addColumn<QString>("text");
        rewriteRows([](const char *name, const QString &text, const QString &) { QTest::newRow(name) << text; });
        // The prefixes keep row names apart: "list items", for one, occurs both in rewriteRows and
        // in nestingRows.
        cellRows([](const char *name, const QString &text, int) { QTest::addRow("cells: %s", name) << text; });
        nestingRows([](const char *name, const QString &text, bool) { QTest::addRow("nesting: %s", name) << text; });
        QTest::newRow("empty") << QString();
        // Each of these characters takes two UTF-16 units. After 16382 letters there is room for
        // one more unit before the ellipsis, so a cut by count alone would split the first pair.
        QTest::newRow("surrogate at the cut") << QString(R::maxLength - 2, QLatin1Char('x')) + QString::fromUtf8("\xF0\x9F\x98\x80").repeated(3) + QStringLiteral("<b>");
        QTest::newRow("everything at once")
            << (QStringLiteral("<ul><li><table border=99><tbody><tr><td colspan=77 rowspan=77><font size=9>&#60;x&#62;"
                               "<p style='font-size:1e9pt'>y<li>z<td><img src=/dev/zero><!-- c")
                    .repeated(300));
    }
    void anyTextComesOutWithinTheCaps()
    {
        QFETCH(QString, text);
        const QString out = R::rewrite(text);
        QCOMPARE(R::rewrite(out), out);
        // autoText wraps rich text in <qt>, so its own output must be recognised and come back
        // without a second wrapper.
        QCOMPARE(R::autoText(R::autoText(text)), R::autoText(text));

        // Matches only the exact form the rewrite writes: lower-case names, one space before each
        // attribute, double quotes. A tag in another form is not matched and its "<" is then
        // caught by textUpTo.
        static const QRegularExpression tag(QStringLiteral("<(/?)([a-z0-9]+)((?: [a-z]+=\"[^\"<>]*\")*)>"));
        static const QRegularExpression span(QStringLiteral(" (colspan|rowspan)=\"(\\d+)\""));
        static const QRegularExpression entity(QStringLiteral("&[A-Za-z0-9#]+;"));
        QStringList open;
        int elements = 0, deepest = 0, tablesDeep = 0, listsDeep = 0, spanned = 0, length = 0;
        int at = 0;
        auto it = tag.globalMatch(out);
        // Checks the text between the last tag and the given position, and adds its length with
        // each entity counted as one character: "&lt;b&gt;" counts 3. It reads the current value
        // of at, so it must be called before at moves past the next tag.
        const auto textUpTo = [&](int end) {
            const QString piece = out.mid(at, end - at);
            QVERIFY2(!piece.contains(QLatin1Char('<')) && !piece.contains(QLatin1Char('>')), qPrintable(piece.left(80)));
            length += QString(piece).replace(entity, QStringLiteral("x")).size();
        };
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            textUpTo(m.capturedStart());
            at = m.capturedEnd();
            const QString name = m.captured(2);
            QVERIFY2(subset().contains(name), qPrintable(name));
            // A close tag must name the innermost open element. Together with the check that
            // nothing is open at the end, this proves the output well nested.
            if (!m.captured(1).isEmpty()) {
                QVERIFY(!open.isEmpty());
                QCOMPARE(open.takeLast(), name);
                continue;
            }
            ++elements;
            // br and hr count as elements but have no close tag, so they must not go on the stack.
            if (name == QLatin1String("br") || name == QLatin1String("hr"))
                continue;
            open.append(name);
            deepest = std::max(deepest, int(open.size()));
            tablesDeep = std::max(tablesDeep, int(open.count(QStringLiteral("table"))));
            listsDeep = std::max(listsDeep, int(open.count(QStringLiteral("ul")) + open.count(QStringLiteral("ol"))));
            int cells = 1;
            auto spans = span.globalMatch(m.captured(3));
            while (spans.hasNext()) {
                const int n = spans.next().captured(2).toInt();
                // The lower bound is 2 because a span of 1 is left out when written, and 0 means
                // nothing here. Both spans multiply: 10 columns by 20 rows give 200.
                QVERIFY(n >= 2 && n <= R::maxSpan);
                cells *= n;
            }
            if (name == QLatin1String("td") || name == QLatin1String("th"))
                spanned += cells;
        }
        // The text after the last tag has no match to trigger its check, so it is added here,
        // before the length is compared with the cap.
        textUpTo(out.size());
        QVERIFY(open.isEmpty());
        QVERIFY(elements <= R::maxElements);
        QVERIFY(deepest <= R::maxDepth);
        QVERIFY(tablesDeep <= R::maxTableDepth);
        QVERIFY(listsDeep <= R::maxListDepth);
        // This sum is a looser bound than the cap itself: it ignores the double count in nested
        // tables and the columns spanned down from above. The rows of cellRows test those exactly.
        QVERIFY(spanned <= R::maxCells);
        QVERIFY(length <= R::maxLength);

        QTextDocument document;
        document.setTextWidth(300);
        document.setHtml(out);
        // Qt makes tables of its own around loose rows and cells. More tables than written tags
        // would mean the rewrite had left such parts without their table.
        QVERIFY(tables(document.rootFrame()) <= int(out.count(QStringLiteral("<table"))));
        // Asking for the size makes Qt finish the layout, so the whole text is laid out here at
        // the width set above.
        QVERIFY(document.documentLayout()->documentSize().isValid());
    }

    // What a cap cuts is said in words after the text a label shows; nothing is said of a
    // text shown whole.
    void whatTheCapsCutIsSaid_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("said"); // empty: nothing cut
        QTest::newRow("whole") << QStringLiteral("<table><tr><td>a<td>b<tr><td>c<td>d</table>") << QString();
        // The link is turned into text for what it points to, not because of a cap, so no notice
        // is due.
        QTest::newRow("file link") << QStringLiteral("<a href=file:///x>x</a>") << QString();
        QTest::newRow("length") << QStringLiteral("<b>") + QString(R::maxLength + 1, QLatin1Char('x'))
                                << QStringLiteral("text past 16384 characters left out");
        // 8193 characters are within the cap by themselves, but inside one table they count twice:
        // 16386, which is past 16384.
        QTest::newRow("length in a table") << QStringLiteral("<table><tr><td>") + QString(R::maxLength / 2 + 1, QLatin1Char('x'))
                                           << QStringLiteral("counts twice for each table around it");
        QTest::newRow("elements") << QStringLiteral("<br>").repeated(R::maxElements + 1)
                                  << QStringLiteral("markup past 4096 elements shown as text");
        QTest::newRow("depth") << repeated("<div>", R::maxDepth + 1) << QStringLiteral("markup nested past 32 levels");
        QTest::newRow("tables") << repeated("<table><tr><td>", 3) << QStringLiteral("tables inside tables past 2 deep");
        QTest::newRow("lists") << repeated("<ul><li>", 9) << QStringLiteral("lists inside lists past 8 deep");
        QTest::newRow("list items") << repeated("<li>", R::maxListItems + 1) << QStringLiteral("list items past 256");
        QTest::newRow("cells") << table(1, R::maxCells + 1) << QStringLiteral("table cells past 200 shown as text");
        // Reasons are joined by a semicolon under one opening phrase, tables before list items.
        // The row fixes that order.
        QTest::newRow("two caps") << repeated("<table><tr><td>", 3) + QStringLiteral("<li>").repeated(300)
                                  << QStringLiteral("tables inside tables past 2 deep shown as text; list items past 256");
    }
    void whatTheCapsCutIsSaid()
    {
        QFETCH(QString, text);
        QFETCH(QString, said);
        QString notice;
        const QString html = R::rewrite(text, &notice);
        // Asking for the notice must not change the HTML, since some callers pass no notice.
        QCOMPARE(html, R::rewrite(text));
        const QwtText label = R::qwtText(text);
        if (said.isEmpty()) {
            QCOMPARE(notice, QString());
            QCOMPARE(label.text(), html);
            return;
        }
        QVERIFY2(notice.startsWith(QStringLiteral("Shown in part: ")) && notice.contains(said), qPrintable(notice));
        // The label shows the text, then the words.
        QVERIFY(label.text().startsWith(html));
        // Reading the label back through Qt proves that the notice is shown last and as plain
        // words. HTML left open before it could swallow it into a table or a list.
        QTextDocument shown;
        shown.setHtml(label.text());
        QVERIFY2(shown.toPlainText().endsWith(notice), qPrintable(shown.toPlainText().right(200)));
    }

    // Plain text past the cap is cut there, with an ellipsis; shorter text stays as it is.
    void plainTextIsCut_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        const QString full(R::maxLength, QLatin1Char('a'));
        // One character outside the basic plane, held as two QChars, so it adds 2 to size().
        const QString pair = QString::fromUcs4(U"\U0001F600");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("one") << QStringLiteral("a") << QStringLiteral("a");
        QTest::newRow("at the cap") << full << full;
        // One character too many costs two: the last that would fit makes way for the ellipsis, so
        // the result is exactly as long as the cap.
        QTest::newRow("one past the cap") << full + QLatin1Char('b') << full.left(R::maxLength - 1) + QChar(0x2026);
        QTest::newRow("two past the cap") << full + QStringLiteral("bc") << full.left(R::maxLength - 1) + QChar(0x2026);
        // The expected text is built from 3277 lines, 16385 characters, just enough to take the
        // first 16383 from.
        QTest::newRow("10 MiB of lines") << QStringLiteral("line\n").repeated(2 * 1024 * 1024)
                                         << QStringLiteral("line\n").repeated(R::maxLength / 5 + 1).left(R::maxLength - 1)
                                                + QChar(0x2026);
        // A pair whose first half would end the kept text goes whole.
        QTest::newRow("surrogate pair at the cut")
            << full.left(R::maxLength - 2) + pair + QStringLiteral("tail")
            << full.left(R::maxLength - 2) + QChar(0x2026);
    }
    void plainTextIsCut()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const QString cut = R::plain(text);
        QCOMPARE(cut, expected);
        QVERIFY(cut.size() <= R::maxLength);
        // A cut text is within the cap, ellipsis included, so cutting it again must change
        // nothing.
        QCOMPARE(R::plain(cut), cut);
    }

    // Plain text stays plain text; rich text is rewritten and stays rich text.
    void sinksTellPlainFromRich_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("rich");
        QTest::newRow("plain") << QStringLiteral("Buy 1 < 2") << false;
        QTest::newRow("plain long") << QStringLiteral("word ").repeated(100000) << false;
        QTest::newRow("plain 10 MiB") << QString(5 * 1024 * 1024, QLatin1Char('x')) << false;
        // A tag that first appears after a line break doesn't make the text rich; it is then shown
        // as typed.
        QTest::newRow("markup after a line") << QStringLiteral("line\n<b>x</b>") << false;
        QTest::newRow("comment first") << QStringLiteral("<!-- c --><b>x</b>") << false;
        QTest::newRow("bold") << QStringLiteral("<b>Buy</b>") << true;
        // The choice depends on the text as given, so this counts as rich even though the rewrite
        // leaves no tag in it, just the escaped image.
        QTest::newRow("image") << QStringLiteral("<img src=/dev/zero>") << true;
        // Here too the rewrite leaves no tag. The <qt> that autoText adds is what keeps the result
        // rich; without it "&amp;" would be shown literally.
        QTest::newRow("only left out") << QStringLiteral("<html>\nx &amp; y") << true;
        QTest::newRow("rows without a table") << QStringLiteral("<tbody><tr><td>x") << true;
    }
    void sinksTellPlainFromRich()
    {
        QFETCH(QString, text);
        QFETCH(bool, rich);
        QCOMPARE(R::looksLikeRichText(text), rich);
        const QwtText label = R::qwtText(text);
        // Plain text past the cap is followed by a line that says so.
        const QString cutPlain = R::plain(text).size() < text.size()
                                     ? QStringLiteral("\nShown in part: text past 16384 characters left out.")
                                     : QString();
        QCOMPARE(label, QwtText(rich ? R::rewrite(text) : R::plain(text) + cutPlain, rich ? QwtText::RichText : QwtText::PlainText));
        // The label may be longer than the cap, as tags and the notice come on top of it, but it
        // must stay within twice that length even for the 10 MiB row.
        QVERIFY(label.text().size() <= R::maxLength * 2);
        QwtText styled(QStringLiteral("old"));
        styled.setColor(Qt::red);
        // setText replaces what the label says and has to keep how it looks, which is why the
        // colour is set beforehand and compared afterwards.
        R::setText(styled, text);
        QCOMPARE(styled.text(), label.text());
        QCOMPARE(styled.color(), QColor(Qt::red));
        const QString shown = R::autoText(text);
        // Plain text comes back from autoText cut but without the notice that qwtText adds, so it
        // equals plain() exactly. Rich text differs, if only by the <qt> around it.
        QCOMPARE(shown == R::plain(text), !rich);
        // A widget that guesses the format must guess the same from the result as from the given
        // text, or escaped text would show its entities.
        QCOMPARE(R::looksLikeRichText(shown), rich);
        if (rich)
            QCOMPARE(shown, QStringLiteral("<qt>") + R::rewrite(text) + QStringLiteral("</qt>"));
    }
};

// The class is declared in a source file with Q_OBJECT, so the moc output has to be included here,
// after the class it refers to.
VANTOREL_TEST_CLASS(tst_RichTextRewrite)
#include "tst_RichTextRewrite.moc"

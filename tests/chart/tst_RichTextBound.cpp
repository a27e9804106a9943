/*
 * Checks which strings RichTextBound lets Qt lay out as rich text and which it forces to plain
 * text. Three tables of strings feed three tests: markup that must stay rich, markup that must be
 * refused, and pairs on both sides of a limit. The first two tests also check that fits(),
 * format() and qwtText() agree, with automatic format for text that fits and plain text for the
 * rest.
 */
#include "common/TestMain.h"

#include "chart/RichTextBound.h"

#include <QTest>
#include <QTextDocument>
#include <qwt_text.h>

namespace {

// The unit is not closed, so a tag that does not end its own kind nests once per repeat: "<div>"
// three times gives "<div><div><div>x", three deep.
QString repeated(const char *unit, int times, const char *inner = "x")
{
    return QString::fromLatin1(unit).repeated(times) + QString::fromLatin1(inner);
}

// Cells and rows are left open, as HTML allows. The total is rows times columns, so table(26, 20)
// has 520 cells.
QString table(int rows, int columns, const char *cell = "<td>")
{
    QString html = QStringLiteral("<table>");
    for (int r = 0; r < rows; ++r)
        html += QStringLiteral("<tr>") + QString::fromLatin1(cell).repeated(columns);
    return html + QStringLiteral("</table>");
}

} // namespace

class tst_RichTextBound : public QObject
{
    Q_OBJECT

private slots:
    // What a study draws or a help page shows in practice stays rich text.
    void practicalTextFits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << QStringLiteral("Buy 1.23456789e7");
        // Half a million characters without a tag still fit.
        QTest::newRow("plain long") << QStringLiteral("word ").repeated(100000);
        QTest::newRow("bold") << QStringLiteral("<b>Buy</b> here");
        QTest::newRow("colour") << QStringLiteral("<font color=\"#ff0000\" size=4>Sell</font>");
        QTest::newRow("style") << QStringLiteral("<span style=\"color:#a0e1ff; font-size:14pt; margin-left:-20px\">x</span>");
        QTest::newRow("help page")
            << QStringLiteral("<html><head><style>td { padding: 4px }</style></head><body><h1>Bands</h1>"
                              "<p>One<p>Two<ul><li>a<li>b<li>c</ul><table border=1 cellpadding=3 width=100%>"
                              "<tr><th>Name<th>Default<tr><td>period<td>20<tr><td>width<td>2.5</table>"
                              "<a href=\"https://example.org/12345678901\">more</a></body></html>");
        // A path starting with ":/" names a Qt resource inside the program. The refused rows name
        // files on disk.
        QTest::newRow("resource image") << QStringLiteral("<img src=\":/icons/vantorel.png\" width=16>");
        QTest::newRow("three tables deep") << repeated("<table><tr><td>", 3);
        QTest::newRow("many flat paragraphs") << repeated("<p>line", 2000);
        QTest::newRow("nested 30") << repeated("<div>", 30);
        // Each tag is closed before the next opens, so 2000 of them are never more than one deep.
        QTest::newRow("closed nesting") << QStringLiteral("<b>x</b>").repeated(2000);
        QTest::newRow("rows unclosed") << table(60, 4, "<td>v");
        // Puts a row's end tag before each row start, so the first one closes nothing and must do
        // no harm.
        QTest::newRow("rows closed") << table(60, 4, "<td>v</td>").replace(QStringLiteral("<tr>"), QStringLiteral("</tr><tr>"));
        QTest::newRow("comment") << QStringLiteral("<!-- <div><div><div> --><b>x</b>");
    }
    void practicalTextFits()
    {
        QFETCH(QString, text);
        QVERIFY(RichTextBound::fits(text));
        QCOMPARE(RichTextBound::format(text), Qt::AutoText);
        // QwtText equality includes the text engine in use, so this compares how the text will be
        // drawn and not only its characters.
        QCOMPARE(RichTextBound::qwtText(text), QwtText(text, QwtText::AutoText));
    }

    // Shapes whose layout takes too long, runs the stack out, never ends or reads a file.
    void shapesPastTheBound_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("tables 4 deep") << repeated("<table><tr><td>", 4);
        QTest::newRow("tables 100 deep") << repeated("<table><tr><td>", 100);
        QTest::newRow("tables 10000 deep") << repeated("<table><tr><td>", 10000);
        QTest::newRow("div 33 deep") << repeated("<div>", 33);
        QTest::newRow("b 100000 deep") << repeated("<b>", 100000);
        // The end tag names nothing that is open, so it closes nothing and the bold tags pile up
        // 40 deep.
        QTest::newRow("close tags of others") << QStringLiteral("<b></i>").repeated(40);
        // The slash does not close the tag, so it counts as an open one.
        QTest::newRow("self-closed") << repeated("<span/>", 40);
        QTest::newRow("too long") << QStringLiteral("<b>") + QString(RichTextBound::maxLength, QLatin1Char('x'));
        QTest::newRow("cell padding") << QStringLiteral("<table cellpadding=100000000><tr><td>x</table>");
        QTest::newRow("cell spacing nan") << QStringLiteral("<table cellspacing=nan><tr><td>x</table>");
        QTest::newRow("padding inf") << QStringLiteral("<table cellpadding=' -Inf'><tr><td>x</table>");
        // The exponent has to be read too: taken as 1 the number would pass, but it means
        // 100000000.
        QTest::newRow("padding exponent") << QStringLiteral("<table cellpadding=1e8><tr><td>x</table>");
        QTest::newRow("style number") << QStringLiteral("<p style=\"margin-left:1000000000px\">x</p>");
        QTest::newRow("style sheet number") << QStringLiteral("<style>td{padding:99999999px}</style><b>x</b>");
        // Only 301 cells are written, which is under the cell limit, but the spans add up to
        // 299700 columns, so spans must be counted.
        QTest::newRow("column span") << QStringLiteral("<table><tr><td>x<tr>") + QStringLiteral("<td colspan=999>").repeated(300);
        QTest::newRow("grid") << table(26, 20);
        // Each grid has 225 cells and would fit alone. The three make 675, so the count runs over
        // the whole text.
        QTest::newRow("grids together") << table(15, 15).repeated(3);
        QTest::newRow("image file") << QStringLiteral("<img src=\"/dev/zero\">");
        // Upper-case names and unquoted values must be recognised as well.
        QTest::newRow("image file unquoted") << QStringLiteral("<p>x<IMG SRC=file:///tmp/pipe>");
        QTest::newRow("cell background") << QStringLiteral("<table><tr><td background=/dev/zero>x</table>");
        QTest::newRow("style sheet link") << QStringLiteral("<link rel=stylesheet type=text/css href=/dev/zero><b>x</b>");
        QTest::newRow("style url") << QStringLiteral("<p style=\"background-image: URL(/dev/zero)\">x</p>");
        QTest::newRow("style import") << QStringLiteral("<style>@import '/dev/zero';</style><b>x</b>");
    }
    void shapesPastTheBound()
    {
        QFETCH(QString, text);
        // Without this a row could prove nothing, because automatic format would show the text as
        // plain anyway.
        QVERIFY(Qt::mightBeRichText(text));
        QVERIFY(!RichTextBound::fits(text));
        QVERIFY(!RichTextBound::showsAsRichText(text));
        QCOMPARE(RichTextBound::format(text), Qt::PlainText);
        QCOMPARE(RichTextBound::qwtText(text), QwtText(text, QwtText::PlainText));
        // Confirms that the forced plain format makes a difference for this text.
        QVERIFY(RichTextBound::qwtText(text) != QwtText(text, QwtText::AutoText));
    }

    // The nesting counted is the one Qt builds: a cell goes back to its row, a close tag closes
    // what it names and all inside it, p and li close their own kind.
    void nestingFollowsTheParser_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("fits");
        QTest::newRow("one") << repeated("<div>", 1) << true;
        QTest::newRow("two") << repeated("<div>", 2) << true;
        QTest::newRow("three") << repeated("<div>", 3) << true;
        QTest::newRow("32") << repeated("<div>", 32) << true;
        QTest::newRow("33") << repeated("<div>", 33) << false;
        // The deepest point counts, not the depth at the end: the outer tag closes everything, but
        // only after 33 levels were open inside it.
        QTest::newRow("33 closed by an outer one") << QStringLiteral("<i>") + repeated("<div>", 33, "</i>") << false;
        // Each round opens 20 and closes one, which leaves 19. The second round reaches 39, past
        // the limit of 32.
        QTest::newRow("closed at 20 then 20") << repeated("<div>", 20, "</div>").repeated(20) << false;
        // Here the end tag of the outer element closes all 20 inside it, so each round peaks at 21
        // and starts again from nothing.
        QTest::newRow("closed by outer") << (QStringLiteral("<i>") + repeated("<div>", 20, "</i>")).repeated(20) << true;
        QTest::newRow("paragraphs") << repeated("<p>", 100) << true;
        QTest::newRow("list items") << repeated("<li>", 100) << true;
        QTest::newRow("cells of a row") << QStringLiteral("<table><tr>") + repeated("<td>", 200) << true;
        QTest::newRow("rows of a table") << QStringLiteral("<table>") + repeated("<tr><td>", 200) << true;
        // A new cell ends the bold text left open in the one before, so the depth does not grow
        // along the row.
        QTest::newRow("bold in cells") << QStringLiteral("<table><tr>") + repeated("<td><b>", 200) << true;
        QTest::newRow("table closed by tag") << repeated("<table><tr><td>x</table>", 100) << true;
        QTest::newRow("tables 3") << repeated("<table><tr><td>", 3) << true;
        // Three tables inside the cell of another make four levels, one more than the row above.
        QTest::newRow("tables 3 in a cell") << QStringLiteral("<table><tr><td>") + repeated("<table><tr><td>", 3) << false;
        QTest::newRow("cells 500") << table(1, 500) << true;
        // 500 cells still fit and 501 do not.
        QTest::newRow("cells 501") << table(1, 501) << false;
        QTest::newRow("cells 5 by 100") << table(5, 100) << true;
        QTest::newRow("cells 5 by 100 and one") << table(5, 100) + table(1, 1) << false;
        // The three characters of the tag count towards the length, so this text is exactly
        // maxLength long and the next one is one longer.
        QTest::newRow("length at the bound") << QStringLiteral("<b>") + QString(RichTextBound::maxLength - 3, QLatin1Char('x')) << true;
        QTest::newRow("length past the bound") << QStringLiteral("<b>") + QString(RichTextBound::maxLength - 2, QLatin1Char('x')) << false;
        QTest::newRow("number at the bound") << QStringLiteral("<table cellpadding=1000><tr><td>x</table>") << true;
        // The fraction is not cut off, so 1000.5 is already past the limit of 1000.
        QTest::newRow("number past the bound") << QStringLiteral("<table cellpadding=1000.5><tr><td>x</table>") << false;
    }
    void nestingFollowsTheParser()
    {
        QFETCH(QString, text);
        QFETCH(bool, fits);
        QCOMPARE(RichTextBound::fits(text), fits);
    }
};

VANTOREL_TEST_CLASS(tst_RichTextBound)
#include "tst_RichTextBound.moc"

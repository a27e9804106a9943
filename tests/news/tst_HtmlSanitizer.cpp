/*
 * Feeds HTML fragments to the sanitizer and compares the returned markup character by character.
 * The rows cover what is kept (simple formatting, text, web links), what is dropped with its
 * content, what loses only its tags, and what is turned into escaped text. The later rows deal
 * with broken or oversized input, where the result must still be closed and within the caps of the
 * rich text rewrite. One data function supplies the rows and one test runs them.
 */
#include "common/TestMain.h"

#include "chart/RichTextRewrite.h"
#include "news/HtmlSanitizer.h"

#include <QTest>

class tst_HtmlSanitizer : public QObject
{
    Q_OBJECT

private slots:
    // In the row of many unterminated tags the cap counts characters as shown, so an escaped
    // less-than sign counts as one. For an even cap N, N/2 - 1 pairs make N - 2 characters, the
    // last sign makes N - 1 and the ellipsis N.
    void sanitize_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("expected");

        QTest::newRow("plain text") << "Rates rise" << "Rates rise";
        QTest::newRow("formatting kept") << "<p>One <b>two</b> <i>three</i><br/></p>"
                                         << "<p>One <b>two</b> <i>three</i><br></p>";
        QTest::newRow("attributes dropped") << "<p style=\"color:red\" onclick=\"x()\">Hi</p>" << "<p>Hi</p>";
        // A script goes together with its text, whereas an unknown tag further down loses only the
        // tag.
        QTest::newRow("script with content") << "a<script>alert('x')</script>b" << "ab";
        QTest::newRow("script upper case") << "a<SCRIPT type=\"text/javascript\">x()</SCRIPT>b" << "ab";
        QTest::newRow("style") << "<style>p{display:none}</style>text" << "text";
        QTest::newRow("iframe") << "<iframe src=\"http://evil.test\">inner</iframe>after" << "after";
        QTest::newRow("object and embed") << "<object data=\"x.swf\"><embed src=\"x\"></object>ok" << "ok";
        // The slash ends the element at once, so the text after it is not swallowed as its
        // content.
        QTest::newRow("self-closed iframe") << "<iframe src=\"x\"/>kept" << "kept";
        QTest::newRow("image dropped") << "<img src=\"file:///etc/passwd\" alt=\"x\">after" << "after";
        QTest::newRow("comment") << "a<!-- <script>x</script> -->b" << "ab";
        QTest::newRow("unknown tag kept text") << "<custom>inside</custom>" << "inside";
        // The ampersand in the address must come back escaped once, neither bare nor escaped
        // twice.
        QTest::newRow("web link") << "<a href=\"https://news.test/a?x=1&amp;y=2\" target=\"_blank\">read</a>"
                                  << "<a href=\"https://news.test/a?x=1&amp;y=2\">read</a>";
        QTest::newRow("javascript link") << "<a href=\"javascript:alert(1)\">x</a>" << "<a>x</a>";
        QTest::newRow("file link") << "<a href='file:///home'>x</a>" << "<a>x</a>";
        QTest::newRow("unquoted link") << "<a href=http://n.test/>x</a>" << "<a href=\"http://n.test/\">x</a>";
        // A backslash does not escape a quote in HTML, so the address ends at the quote after it.
        // What remains is the address with a backslash, written as %5C, and the rest of the tag is
        // dropped as attributes.
        QTest::newRow("quote in href") << "<a href=\"http://n.test/\\\"onmouseover=\\\"x\">y</a>"
                                       << "<a href=\"http://n.test/%5C\">y</a>";
        QTest::newRow("gt inside attribute") << "<p title=\"a>b\">t</p>" << "<p>t</p>";
        // A less-than sign followed by a space or a digit opens no tag and stays as text.
        QTest::newRow("stray less-than") << "1 < 2 and 3<4" << "1 &lt; 2 and 3&lt;4";
        QTest::newRow("unterminated tag") << "text <b" << "text &lt;b";
        QTest::newRow("unterminated script") << "a<script>never closed" << "a";
        QTest::newRow("entities kept") << "AT&amp;T &lt;b&gt;" << "AT&amp;T &lt;b&gt;";
        // The quote is never closed, so the greater-than signs after it end no tag. The whole rest
        // becomes text, including the bold tags.
        QTest::newRow("open quote hides the end") << "<a \"> <b>x</b>" << "&lt;a \"&gt; &lt;b&gt;x&lt;/b&gt;";
        // The text is cut at the rewrite's cap, the cut marked.
        QTest::newRow("many unterminated tags")
            << QString("<a").repeated(100000)
            << QString("&lt;a").repeated(RichTextRewrite::maxLength / 2 - 1) + QString("&lt;") + QChar(0x2026);
        // What is kept is closed and within the rewrite's caps.
        QTest::newRow("unclosed") << "<p>One<p><b>two" << "<p>One</p><p><b>two</b></p>";
        // Two tables nest as tables. Each of the other eight leaves its tag as text without the
        // attribute, and its row and cell tags close the open cell and row and start new ones in
        // the second table.
        QTest::newRow("tables nested past the cap")
            << QString("<table border=1><tr><td>").repeated(10) + "x"
            << QString("<table><tr><td>").repeated(2) + QString("&lt;table&gt;</td></tr><tr><td>").repeated(8) + "x"
                   + QString("</td></tr></table>").repeated(2);
        // Rows need a table around them, so one is opened and closed for them; the tbody tag does
        // not come through.
        QTest::newRow("rows without a table") << "<tbody><tr><td>x" << "<table><tr><td>x</td></tr></table>";
        QTest::newRow("doctype and pi") << "<!DOCTYPE html><?xml version=\"1.0\"?>x" << "x";
    }

    void sanitize()
    {
        QFETCH(QString, html);
        QFETCH(QString, expected);
        QCOMPARE(HtmlSanitizer::sanitize(html), expected);
    }
};

VANTOREL_TEST_CLASS(tst_HtmlSanitizer)
#include "tst_HtmlSanitizer.moc"

/*
 * Colours one text block at a time in two passes. The first applies the regular-expression rules
 * in the order the constructor added them; the second finds block comments and paints over
 * whatever the rules did. The block state carries an open comment into the next block, so Qt's
 * top-to-bottom order of calls is needed. Turning the highlighter off makes the pass do nothing.
 */
#include "scripting/QJSHighlighter.h"

// The formats must be complete before the rules are added, because a rule stores its own copy of
// the format; a colour changed later would not reach it.
QJSHighlighter::QJSHighlighter(QTextDocument *parent)
    : QSyntaxHighlighter(parent),
      m_commentStart(QStringLiteral("/\\*")),
      m_commentEnd(QStringLiteral("\\*/"))
{
    m_keyword.setForeground(QColor(QStringLiteral("#808000")));
    m_reserved.setForeground(QColor(QStringLiteral("#808000")));
    m_reserved.setFontStrikeOut(true);
    m_scriptObject.setForeground(Qt::darkBlue);
    m_scriptObject.setFontWeight(QFont::Bold);
    m_qClass.setForeground(Qt::darkMagenta);
    m_qClass.setFontWeight(QFont::Bold);
    m_lineComment.setForeground(QColor(QStringLiteral("#008000")));
    m_blockComment.setForeground(QColor(QStringLiteral("#008000")));
    m_string.setForeground(Qt::darkGreen);
    m_functionCall.setForeground(Qt::blue);
    m_functionCall.setFontItalic(true);

    addWords({QStringLiteral("break"), QStringLiteral("case"), QStringLiteral("catch"), QStringLiteral("continue"),
              QStringLiteral("debugger"), QStringLiteral("default"), QStringLiteral("delete"), QStringLiteral("do"),
              QStringLiteral("else"), QStringLiteral("finally"), QStringLiteral("for"), QStringLiteral("function"),
              QStringLiteral("if"), QStringLiteral("in"), QStringLiteral("instanceof"), QStringLiteral("new"),
              QStringLiteral("return"), QStringLiteral("switch"), QStringLiteral("this"), QStringLiteral("throw"),
              QStringLiteral("try"), QStringLiteral("typeof"), QStringLiteral("var"), QStringLiteral("void"),
              QStringLiteral("while"), QStringLiteral("with")},
             m_keyword);
    // These share the keywords' colour but are struck out, so let, const and class look different
    // from var.
    addWords({QStringLiteral("class"), QStringLiteral("const"), QStringLiteral("enum"), QStringLiteral("export"),
              QStringLiteral("extends"), QStringLiteral("import"), QStringLiteral("super"), QStringLiteral("implements"),
              QStringLiteral("interface"), QStringLiteral("let"), QStringLiteral("package"), QStringLiteral("private"),
              QStringLiteral("protected"), QStringLiteral("public"), QStringLiteral("static"), QStringLiteral("yield")},
             m_reserved);
    addWords({QStringLiteral("null"), QStringLiteral("true"), QStringLiteral("false"), QStringLiteral("Infinity"),
              QStringLiteral("NaN"), QStringLiteral("undefined")},
             m_keyword);
    addWords({QStringLiteral("Math"), QStringLiteral("Vantorel"), QStringLiteral("Order"), QStringLiteral("Plot"),
              QStringLiteral("Sheet"), QStringLiteral("AccountTable"), QStringLiteral("ClosedTradeTable"),
              QStringLiteral("MessageTable"), QStringLiteral("OfferTable"), QStringLiteral("OrderTable"),
              QStringLiteral("SummaryTable"), QStringLiteral("TradeTable")},
             m_scriptObject);
    // Takes whole words of Q and letters: QWidget matches, while a name with a digit in it, such
    // as Q3Chart, does not.
    m_rules.append({QRegularExpression(QStringLiteral("\\bQ[A-Za-z]+\\b")), m_qClass});
    m_rules.append({QRegularExpression(QStringLiteral("//[^\n]*")), m_lineComment});
    // A backslash and the character after it are taken as a pair, so the escaped quote in "a\"b"
    // does not end the string. Coming after the line comment rule, it gives "a//b" the string
    // colour from quote to quote.
    m_rules.append({QRegularExpression(QStringLiteral("\"[^\"\\\\]*(\\\\.[^\"\\\\]*)*\"")), m_string});
    // The lookahead requires an opening bracket right after the name but leaves it out of the
    // match, so the bracket is not coloured.
    m_rules.append({QRegularExpression(QStringLiteral("\\b[A-Za-z0-9_]+(?=\\()")), m_functionCall});
}

// The word boundaries keep "in" from matching inside "index". Words go into the pattern unescaped,
// so they must hold no regular-expression characters.
void QJSHighlighter::addWords(const QStringList &words, const QTextCharFormat &format)
{
    for (const QString &word : words)
        m_rules.append({QRegularExpression(QStringLiteral("\\b%1\\b").arg(word)), format});
}

void QJSHighlighter::setEnabled(bool enabled)
{
    m_enabled = enabled;
}

// Qt discards the block's earlier highlighting before this call, so returning at once while
// disabled leaves plain text.
void QJSHighlighter::highlightBlock(const QString &text)
{
    if (!m_enabled)
        return;
    for (const Rule &rule : qAsConst(m_rules)) {
        QRegularExpressionMatchIterator it = rule.pattern.globalMatch(text);
        while (it.hasNext()) {
            const QRegularExpressionMatch match = it.next();
            if (match.capturedLength() > 0)
                setFormat(match.capturedStart(), match.capturedLength(), rule.format);
        }
    }

    // Assume that no comment is open at the end of the block; the loop below sets 1 if one is.
    setCurrentBlockState(0);
    int start = 0;
    // The first block has a previous state of -1, so the test is for 1 and not for 0. After an
    // open comment, start stays 0 and the block is treated as comment from its first character.
    if (previousBlockState() != 1) {
        start = text.indexOf(m_commentStart);
        if (start < 0)
            return;
    }
    while (start >= 0) {
        const QRegularExpressionMatch end = m_commentEnd.match(text, start);
        int length;
        if (!end.hasMatch()) {
            // A changed state also makes Qt highlight the following block again, so opening or
            // closing a comment spreads down the document.
            setCurrentBlockState(1);
            length = text.length() - start;
        } else {
            length = end.capturedEnd() - start;
        }
        setFormat(start, length, m_blockComment);
        start = text.indexOf(m_commentStart, start + length);
    }
}

#pragma once

#include <QString>

class QwtText;

// Rich text the program did not write (a script's, a file's, a feed's) is never handed to Qt as
// it stands: Qt's HTML parser and layout build whatever the text asks for, at paint, with
// nothing to stop them (nested tables double the time per level and run the stack out, deep
// nesting costs the square of its depth, huge paddings and spans never end, an image or style
// sheet reads a file). The text is parsed here, leniently, into the program's own elements,
// capped as they are built, and written out again as well-formed HTML of a small fixed set:
//   inline  b i u s sub sup span font em strong small big code abbr cite q a (http and https)
//   blocks  p div h1-h6 blockquote pre dl dt dd, br hr
//   tables  table tr td th, no sections; lists ul ol li
// with a few attributes each (colours, fonts, alignment, spans and sizes as bounded numbers,
// a style of colour and font properties). Every element is closed. Any other tag, a link to a
// file, a comment, a tag past a cap and an entity that decodes to "<" stay text; html, head, body, qt, thead,
// tbody and tfoot tags are left out, their content kept. Rewriting a rewritten text gives it
// back unchanged. The cost of the layout of the worst shapes within the caps is measured in
// bench/chart/bench_richtext.cpp.
class RichTextRewrite
{
public:
    static constexpr int maxLength = 16384;   // characters of text, tags shown as text included; text
                                              // in a table counts twice for each table around it
    static constexpr int maxElements = 4096;  // elements in all
    static constexpr int maxDepth = 32;       // elements open at once
    static constexpr int maxTableDepth = 2;   // tables inside tables
    static constexpr int maxListDepth = 8;    // lists inside lists
    static constexpr int maxListItems = 256;  // list items in all (Qt numbers a list's items in square time)
    static constexpr int maxCells = 200;      // of all table grids: rows (spans included) times columns,
                                              // twice for each table around a grid
    static constexpr int maxSpan = 50;        // a cell's row or column span
    static constexpr int maxSpacing = 20;     // a table's border, cell padding and spacing, pixels
    static constexpr int maxFontSize = 72;    // points or pixels of a style

    // The text read as HTML and written out again within the caps.
    static QString rewrite(const QString &text);
    // The same, and in words what the caps cut (empty when nothing was cut).
    static QString rewrite(const QString &text, QString *notice);
    // The rewrite, followed by a paragraph saying what the caps cut, if they cut anything:
    // what a user sees of a text shown in part.
    static QString withNotice(const QString &text);
    // Plain text is laid out whole too, at every size query: past maxLength characters it is
    // cut there, with an ellipsis (never half of a surrogate pair).
    static QString plain(const QString &text);

    // Whether Qt would take the text for rich text (Qt::mightBeRichText).
    static bool looksLikeRichText(const QString &text);

    // For a sink that tells rich from plain text itself (a tool tip, QTextEdit::append, a label
    // in Qt::AutoText): plain text within the cap, rich text rewritten, and marked so that it
    // stays rich text.
    static QString autoText(const QString &text);

    // A Qwt text: plain text as plain text within the cap, rich text rewritten; either followed
    // by what the caps cut, in words.
    static QwtText qwtText(const QString &text);
    // Sets the text of a Qwt text, keeping its font, colours and flags.
    static void setText(QwtText &label, const QString &text);
    // Where the markup that starts at the '<' at `lt` ends ('>' included, quoted values may hold
    // one), or -1 when it never does.
    static int markupEnd(const QString &text, int lt);
};

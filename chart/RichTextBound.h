#pragma once

#include <QString>
#include <Qt>

class QwtText;

// Says whether a text the program did not write (a script's, a file's) may go to Qt's rich-text
// layout. That layout runs later, when the text is painted, with nothing to stop it: nested
// tables double its time at each level and run the native stack out, deep nesting of any
// element costs the square of its depth, a huge cell padding never ends, and an image or style
// sheet names a file that is read whole (a pipe blocks for good). A text past the bound is
// shown as plain text. The bound leaves room for what a study draws or a help page shows; its
// cost within and past it is measured in bench/chart/bench_richtext.cpp.
class RichTextBound
{
public:
    static constexpr int maxLength = 16384;   // characters
    static constexpr int maxDepth = 32;       // elements open at once
    static constexpr int maxTableDepth = 3;   // tables inside tables
    static constexpr double maxNumber = 1000; // any number in a tag or a style sheet
    static constexpr int maxCells = 500;      // table cells, rows times columns of each grid, in all

    // True when the layout of this text as rich text stays within the bound: short enough,
    // shallow enough, numbers small enough and no resource to load. Plain text always fits.
    static bool fits(const QString &text);

    // True when the text is to be shown as rich text: it looks like rich text and fits.
    static bool showsAsRichText(const QString &text);

    // Qt::AutoText for a text that fits, Qt::PlainText for one past the bound.
    static Qt::TextFormat format(const QString &text);

    // A Qwt text that is laid out as rich text only when it fits.
    static QwtText qwtText(const QString &text);
};

#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// A spreadsheet on disk: the grid in "<base>.tab" (52 lines of 26 tab-separated cell texts,
// no line end after the last) and the sheet script in "<base>.js", both UTF-8. Choosing x.tab,
// x.js or x names the same pair. A save of both first writes them together into a note beside
// them (".<base>.sheet-saving"), which goes once both are in place: a read that finds the note
// (a kill came between the two files) finishes that save first and says so.
namespace SheetFile {

struct Paths {
    QString tab;
    QString js;
};

Paths pathsFor(const QString &chosen);

struct Content {
    QVector<QStringList> rows; // the fields of each line, as read
    QString script;
    bool hasScript = false;
    // What the read had to put right (a save that a kill cut short), in words; empty when nothing.
    QString told;
};

// False (with the reason) when the .tab cannot be read; a missing .js is no script.
bool read(const QString &chosen, Content *content, QString *error);
// The content of the two files' bytes as read() gives it; a null script is no .js.
Content parse(const QByteArray &tab, const QByteArray *js);
// The .tab text of a grid whose cell texts come from text(row, column).
template <typename TextOf>
QString gridText(int rows, int columns, TextOf text)
{
    QString out;
    for (int r = 0; r < rows; ++r) {
        if (r > 0)
            out += QLatin1Char('\n');
        for (int c = 0; c < columns; ++c) {
            if (c > 0)
                out += QLatin1Char('\t');
            out += text(r, c);
        }
    }
    return out;
}
// The bytes of the .tab that write() puts down for a grid text (those of the .js are
// ScriptFiles::encode(script, false)).
QByteArray tabBytes(const QString &grid);
// Writes the pair; an empty script writes no .js and leaves one that is there untouched (it
// is read with the sheet next time, and runs only when the user agrees). False (with the
// reason) when either file cannot be written.
bool write(const QString &chosen, const QString &grid, const QString &script, QString *error);

// The files of the pair, other than `chosen` itself, that a write would replace: the .tab,
// and the .js when there is a script. A dialog asks only about the name chosen in it.
QStringList filesReplacedBeside(const QString &chosen, bool withScript);

QString filter();

// The note of a save of the pair in progress.
QString notePath(const QString &chosen);

} // namespace SheetFile

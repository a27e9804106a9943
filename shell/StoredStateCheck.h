#pragma once

#include <QByteArray>
#include <QString>

// Layouts that Qt keeps as bytes (a splitter's sizes, a header's columns, a window's place) are
// read back by Qt as they come: a count read from the bytes is allocated before anything is
// looked at, so one damaged byte of a stored layout can end the program (2^31 sizes claimed in
// twelve bytes). Every stored layout goes through here before Qt reads it; the check walks the
// format as Qt writes it and holds each count and size against the bytes present.
class StoredStateCheck
{
public:
    enum Kind {
        Splitter, // QSplitter::saveState
        Header,   // QHeaderView::saveState
        Geometry, // QWidget::saveGeometry
    };

    // Empty when Qt can read the state whole; otherwise why not, in words. `columns`, when
    // known, is the count of the view a header state is for: Qt reads one of another count and
    // then keeps, and saves, column places for the old count only, which it cannot read again.
    static QString problem(Kind kind, const QByteArray &state, int columns = -1);

    // What a kind of state is, in words ("the pane sizes").
    static QString describe(Kind kind);

    // The one sentence every path tells the user of a refused state, `where` naming the key
    // and file it came from; empty when the state can be used.
    static QString notice(Kind kind, const QString &where, const QByteArray &state, int columns = -1);

    // No layout of this program has more panes or columns than this.
    static constexpr int maximumSections = 4096;
    // Nor any size larger than a widget can be.
    static constexpr int maximumSize = (1 << 24) - 1;
    // Qt keeps a header's section sizes in 20 bits and never sets a default beyond them.
    static constexpr int maximumSectionSize = (1 << 20) - 1;
};

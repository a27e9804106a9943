#pragma once

#include <QPoint>
#include <QString>

class QMenu;
class QWidget;

// The wave-size chooser shown after an Elliott wave is drawn: nine degrees, largest last.
class WaveDegreeMenu
{
public:
    // The degree an entry text sets (0 Grand Supercycle ... 8 Subminuette), -1 for other texts.
    static int degreeOf(const QString &entryText);
    // The menu for drawing type 25 (impulse) or 26 (corrective), entries in order.
    static QMenu *create(int drawingType, QWidget *parent);
    // Pops the menu up at a global position and blocks; the degree chosen, or -1 when the menu
    // was closed without a choice.
    static int choose(int drawingType, const QPoint &globalPos, QWidget *parent = nullptr);
};

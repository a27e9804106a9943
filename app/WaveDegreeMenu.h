#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// The wave-size chooser shown after an Elliott wave is drawn: nine degrees, largest last.
class WaveDegreeMenu
{
public:
    // The degree an entry text sets (0 Grand Supercycle ... 8 Subminuette), -1 for other texts.
    static int degreeOf(const QString &entryText);
    // The entry texts, in menu order.
    static QStringList entryTexts();
    // The menu's title for drawing type 25 (impulse) or 26 (corrective).
    static QString title(int drawingType);
    // Pops the menu up at the mouse cursor and blocks; the degree chosen, or -1 when the menu
    // was closed without a choice.
    static int choose(int drawingType, QWidget *parent = nullptr);
};

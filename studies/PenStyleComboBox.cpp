/*
 * Fills the sample combo with Qt's pen styles 0 (NoPen) to 5 (DashDotDotLine).
 */
#include "studies/PenStyleComboBox.h"

PenStyleComboBox::PenStyleComboBox(QWidget *parent)
    : StyleSampleComboBox(PenStyle, {0, 1, 2, 3, 4, 5}, 1, parent)
{
    setToolTip(QStringLiteral("Line Style"));
}

/*
 * Offers Qt's brush styles from NoBrush (0) to DiagCrossPattern (14), leaving out gradients and
 * textures.
 */
#include "studies/BrushStyleComboBox.h"

BrushStyleComboBox::BrushStyleComboBox(QWidget *parent)
    : StyleSampleComboBox(FillStyle, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}, 1, parent)
{
    setToolTip(tr("Fill Style"));
}

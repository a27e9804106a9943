/*
 * Fills the sample combo with seven line widths, from 1 to 11.
 */
#include "studies/PenWidthComboBox.h"

PenWidthComboBox::PenWidthComboBox(QWidget *parent)
    : StyleSampleComboBox(PenWidth, {1, 2, 3, 4, 5, 7, 11}, 3, parent)
{
    setToolTip(tr("Line Width"));
}

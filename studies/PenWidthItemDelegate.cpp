/*
 * Sets up the shared sample delegate to work with pen widths.
 */
#include "studies/PenWidthItemDelegate.h"

PenWidthItemDelegate::PenWidthItemDelegate(QObject *parent)
    : StyleSampleItemDelegate(StyleSampleComboBox::PenWidth, parent)
{
}

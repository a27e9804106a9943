/*
 * Fixes the base delegate to the fill samples and adds nothing else.
 */
#include "studies/BrushStyleItemDelegate.h"

BrushStyleItemDelegate::BrushStyleItemDelegate(QObject *parent)
    : StyleSampleItemDelegate(StyleSampleComboBox::FillStyle, parent)
{
}

/*
 * Sets up the shared sample delegate to work with pen styles.
 */
#include "studies/PenStyleItemDelegate.h"

PenStyleItemDelegate::PenStyleItemDelegate(QObject *parent)
    : StyleSampleItemDelegate(StyleSampleComboBox::PenStyle, parent)
{
}

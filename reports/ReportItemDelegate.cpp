/*
 * Formats doubles with the fewest decimals that read back unchanged; other types, float included,
 * keep Qt's default.
 */
#include "reports/ReportItemDelegate.h"

QString ReportItemDelegate::displayText(const QVariant &value, const QLocale &locale) const
{
    if (value.userType() == QMetaType::Double)
        return locale.toString(value.toDouble(), 'f', QLocale::FloatingPointShortest);
    return QStyledItemDelegate::displayText(value, locale);
}

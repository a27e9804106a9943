/*
 * Builds cell text in two layers: displayText looks at the value alone, while cellText applies the
 * column's rules first and falls back to displayText. During painting, initStyleOption replaces
 * the text only for marked columns. A column marked both ways is abbreviated beyond 9999 and shows
 * two decimals below that.
 */
#include "tables/StyledItemDelegate.h"

#include <QLocale>

namespace {
const QChar thinSpace(0x2009);
}

StyledItemDelegate::StyledItemDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

QString StyledItemDelegate::abbreviatedText(const QVariant &value, const QLocale &locale)
{
    if (value.userType() == QMetaType::Double) {
        const double x = value.toDouble();
        // The limit itself stays unabbreviated: 9999 gives no short form, 12500 gives 12.50 K and
        // -12500 gives -12.50 K.
        if (qAbs(x) > 9999)
            return locale.toString(x / 1000, 'f', 2) + thinSpace + QLatin1Char('K');
    } else if (value.userType() == QMetaType::Int) {
        const int i = value.toInt();
        // Widened first because the magnitude of the smallest int does not fit in an int.
        if (qAbs(qint64(i)) > 9999)
            return locale.toString(i / 1000.0, 'f', 2) + thinSpace + QLatin1Char('K');
    }
    // Null rather than merely empty: cellText tests isNull() to go on to the money rule. Float
    // values end here too.
    return QString();
}

QString StyledItemDelegate::displayText(const QVariant &value, const QLocale &locale) const
{
    // The base class cuts doubles to six significant digits; prices need all of theirs.
    if (value.userType() == QMetaType::Double || value.userType() == QMetaType::Float)
        return locale.toString(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    return QStyledItemDelegate::displayText(value, locale);
}

QString StyledItemDelegate::cellText(const QVariant &value, const QLocale &locale, int column) const
{
    if (m_abbreviated.contains(column)) {
        const QString text = abbreviatedText(value, locale);
        if (!text.isNull())
            return text;
    }
    if (m_money.contains(column)) {
        const int type = value.userType();
        if (type == QMetaType::Double || type == QMetaType::Float || type == QMetaType::Int)
            return locale.toString(value.toDouble(), 'f', 2);
    }
    return displayText(value, locale);
}

void StyledItemDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // The base call has already filled in displayText's result, so unmarked columns need no second
    // formatting.
    if (!m_abbreviated.contains(index.column()) && !m_money.contains(index.column()))
        return;
    option->text = cellText(index.data(Qt::DisplayRole), option->locale, index.column());
}

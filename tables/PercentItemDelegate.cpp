#include "tables/PercentItemDelegate.h"

#include <QLocale>

PercentItemDelegate::PercentItemDelegate(QObject *parent)
    : StyledItemDelegate(parent)
{
}

QString PercentItemDelegate::displayText(const QVariant &value, const QLocale &locale) const
{
    // A cell without a value (no daily open yet) stays empty.
    if (!value.isValid())
        return QString();
    const double x = value.toDouble();
    QString text = tr("%1%2%3").arg(locale.toString(x, 'f', 2), QString(QChar(0x2009)), QString(locale.percent()));
    if (x > 0)
        text.prepend(locale.positiveSign());
    else if (x < 0 && !text.startsWith(locale.negativeSign()))
        text.prepend(locale.negativeSign());
    return text;
}

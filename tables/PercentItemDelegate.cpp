#include "tables/PercentItemDelegate.h"

#include <QLocale>

#include <cmath>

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
    // The sign goes with the shown figure: a change that rounds to 0.00 is no change, not
    // "-0.00" or "+0.00".
    const QString magnitude = locale.toString(std::abs(x), 'f', 2);
    QString text = tr("%1%2%3").arg(magnitude, QString(QChar(0x2009)), QString(locale.percent()));
    if (magnitude == locale.toString(0.0, 'f', 2))
        return text;
    if (x > 0)
        text.prepend(locale.positiveSign());
    else if (x < 0)
        text.prepend(locale.negativeSign());
    return text;
}

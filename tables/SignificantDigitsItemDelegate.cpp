#include "tables/SignificantDigitsItemDelegate.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

SignificantDigitsItemDelegate::SignificantDigitsItemDelegate(QObject *parent, int significantDigits)
    : StyledItemDelegate(parent), m_significant(std::max(1, significantDigits))
{
}

QString SignificantDigitsItemDelegate::displayText(const QVariant &value, const QLocale &locale) const
{
    const int type = value.userType();
    if (type == QMetaType::Double || type == QMetaType::Float)
        return text(value.toDouble(), locale, m_significant);
    return StyledItemDelegate::displayText(value, locale);
}

QString SignificantDigitsItemDelegate::text(double value, const QLocale &locale, int significant)
{
    if (!std::isfinite(value) || value == 0)
        return locale.toString(value, 'g', QLocale::FloatingPointShortest);
    // Decimals that leave `significant` digits from the first one that is not 0; none for
    // figures that have that many digits before the point. Beyond 15 a double holds no more.
    const int magnitude = int(std::floor(std::log10(std::abs(value))));
    const int decimals = std::clamp(significant - 1 - magnitude, 0, 15);
    QString text = locale.toString(value, 'f', decimals);
    if (decimals > 0) {
        const QString zero(locale.zeroDigit());
        while (text.endsWith(zero))
            text.chop(zero.size());
        if (text.endsWith(locale.decimalPoint()))
            text.chop(QString(locale.decimalPoint()).size());
    }
    return text;
}

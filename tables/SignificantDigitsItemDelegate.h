#pragma once

#include "tables/StyledItemDelegate.h"

// Numbers with a few significant digits, as a trader reads an amount worked out from a rate:
// a pip cost of 0.060110603510459236 shows as 0.060111, 0.1 as 0.1 and 12.5 as 12.5. Other
// values keep the default delegate's text.
class SignificantDigitsItemDelegate : public StyledItemDelegate
{
    Q_OBJECT

public:
    explicit SignificantDigitsItemDelegate(QObject *parent = nullptr, int significantDigits = 5);

    QString displayText(const QVariant &value, const QLocale &locale) const override;
    int significantDigits() const { return m_significant; }

    // `value` rounded to `significant` digits, without trailing zeros and never in exponent
    // form: 123456.7 gives 123,457 (with the locale's separators), 0.000012345678 0.000012346.
    static QString text(double value, const QLocale &locale, int significant);

private:
    int m_significant;
};

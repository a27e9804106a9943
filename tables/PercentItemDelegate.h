#pragma once

#include "tables/StyledItemDelegate.h"

// A percentage with two decimals, its sign and the locale's percent sign (1.5 shows +1.50 %).
class PercentItemDelegate : public StyledItemDelegate
{
    Q_OBJECT

public:
    explicit PercentItemDelegate(QObject *parent = nullptr);

    QString displayText(const QVariant &value, const QLocale &locale) const override;
};

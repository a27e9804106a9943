#pragma once

#include <QStyledItemDelegate>

// Shows a statement's numbers as the broker wrote them: every decimal, no exponent. The
// default form rounds to six digits, so a balance of 49999.36 would read 49999.4.
class ReportItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QString displayText(const QVariant &value, const QLocale &locale) const override;
};

#pragma once

#include "tables/DecimalPrecisionItemDelegate.h"

#include <QPointer>
#include <QStyledItemDelegate>

// Draws the cell as a push button with the cell text; the view's owner handles the click.
class ButtonItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit ButtonItemDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Button texts that are rates take their digits from this delegate (not owned).
    void setRateDelegate(DecimalPrecisionItemDelegate *rates) { m_rates = rates; }
    // The text the button shows for that cell.
    QString buttonText(const QStyleOptionViewItem &option, const QModelIndex &index) const;

private:
    QPointer<DecimalPrecisionItemDelegate> m_rates;
};

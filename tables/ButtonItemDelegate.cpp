/*
 * Paints cells as push buttons and reports the text on them, which comes from the rate delegate
 * while one is set and alive, else from the model's display text.
 */
#include "tables/ButtonItemDelegate.h"

#include <QApplication>
#include <QPainter>

ButtonItemDelegate::ButtonItemDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

void ButtonItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    QStyleOptionButton button;
    button.rect = opt.rect.adjusted(1, 1, -1, -1);
    // Keep this choice the same as in buttonText, or the reported text differs from the painted
    // one.
    button.text = m_rates ? m_rates->cellText(option, index) : opt.text;
    button.state = opt.state & ~QStyle::State_HasFocus;
    painter->save();
    QApplication::style()->drawControl(QStyle::CE_PushButton, &button, painter, nullptr);
    painter->restore();
}

QString ButtonItemDelegate::buttonText(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (m_rates)
        return m_rates->cellText(option, index);
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    return opt.text;
}

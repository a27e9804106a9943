/*
 * Formats numeric cells and paints them by sign. The text made by displayText reaches paint
 * through initStyleOption, which fills the option from the index. Values that do not convert to a
 * number take the base class's path in both methods.
 */
#include "tables/ProfitNumberItemDelegate.h"

#include <QApplication>
#include <QPainter>

ProfitNumberItemDelegate::ProfitNumberItemDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

QString ProfitNumberItemDelegate::displayText(const QVariant &value, const QLocale &locale) const
{
    bool ok = false;
    const double x = value.toDouble(&ok);
    if (ok)
        return locale.toString(x, 'f', m_precision);
    return QStyledItemDelegate::displayText(value, locale);
}

void ProfitNumberItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                     const QModelIndex &index) const
{
    bool ok = false;
    const double x = index.data(Qt::DisplayRole).toDouble(&ok);
    if (!ok) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();

    const int d = opt.fontMetrics.descent();
    // The inset leaves room at the sides: a font descent of 3 gives 4 pixels left and right, with
    // 1 above and below.
    const QRect textRect = style->itemTextRect(opt.fontMetrics, opt.rect.adjusted(d + 1, 1, -(d + 1), -1),
                                               int(opt.displayAlignment), true, opt.text);
    if (!(opt.state & QStyle::State_Active) && opt.palette.currentColorGroup() == QPalette::Active)
        opt.palette.setCurrentColorGroup(QPalette::Inactive);

    painter->save();
    if (x == 0 || (opt.state & QStyle::State_Selected)) {
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
    } else {
        // The style does not draw the item here, so the fill has to cover the whole cell before
        // the text goes on top.
        painter->fillRect(opt.rect, x > 0 ? profitColor() : lossColor());
        const QPen previous = painter->pen();
        painter->setPen(QColor(255, 255, 255));
        // With NoRole the style draws in the painter's pen, so the white set above applies.
        style->drawItemText(painter, textRect, int(opt.displayAlignment), opt.palette, true, opt.text,
                            QPalette::NoRole);
        painter->setPen(previous);
    }
    painter->restore();
}

#include "tables/DecimalPrecisionItemDelegate.h"

#include <QApplication>
#include <QPainter>

DecimalPrecisionItemDelegate::DecimalPrecisionItemDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

QString DecimalPrecisionItemDelegate::cellText(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    if (m_precisionRole != -1) {
        bool precisionOk = false;
        bool valueOk = false;
        const int precision = index.data(m_precisionRole).toInt(&precisionOk);
        const double x = index.data(Qt::DisplayRole).toDouble(&valueOk);
        if (precisionOk && valueOk)
            opt.text = opt.locale.toString(x, 'f', precision);
    }
    return opt.text;
}

void DecimalPrecisionItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                         const QModelIndex &index) const
{
    bool ok = false;
    index.data(Qt::DisplayRole).toDouble(&ok);
    if (!ok) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    opt.text = cellText(option, index);
    QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
}

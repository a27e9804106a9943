/*
 * Draws cells in a colour pair picked by their display text. setTextColors() fills the map,
 * cellOption() looks the cell's text up and adjusts the style option, and paint() passes the
 * result to the style.
 */
#include "tables/ColorForTextItemDelegate.h"

#include <QApplication>

ColorForTextItemDelegate::ColorForTextItemDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

void ColorForTextItemDelegate::setTextColors(const QString &text, const QColor &textColor,
                                            const QColor &backgroundColor)
{
    // A second call for the same text replaces its earlier colours.
    m_colors.insert(text, qMakePair(textColor, backgroundColor));
}

QStyleOptionViewItem ColorForTextItemDelegate::cellOption(const QStyleOptionViewItem &option,
                                                          const QModelIndex &index) const
{
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    // Compares the formatted text, which initStyleOption() has just filled in. The match is
    // case-sensitive: "B" is found, while "b" keeps the default colours.
    const auto found = m_colors.constFind(opt.text);
    if (found != m_colors.constEnd()) {
        opt.palette.setBrush(QPalette::All, QPalette::Text, QBrush(found->first));
        opt.backgroundBrush = QBrush(found->second);
    }
    return opt;
}

void ColorForTextItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                     const QModelIndex &index) const
{
    const QStyleOptionViewItem opt = cellOption(option, index);
    QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
}

/*
 * Paints a popup row in layers: the base colour, then a line or pattern made from the row's
 * Qt::UserRole value, then a frame. The kind given at construction decides how that value is read,
 * so it has to match what the model stores. The painter belongs to the view, so its state is saved
 * first and restored at the end.
 */
#include "studies/StyleSampleItemDelegate.h"

#include <QPainter>

StyleSampleItemDelegate::StyleSampleItemDelegate(StyleSampleComboBox::Kind kind, QObject *parent)
    : QStyledItemDelegate(parent), m_kind(kind)
{
}

void StyleSampleItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    QStyleOptionViewItem o = option;
    initStyleOption(&o, index);
    const QRect r1 = o.rect.adjusted(1, 1, -1, -1);
    const QColor text = o.palette.color(QPalette::Text);
    const int value = index.data(Qt::UserRole).toInt();
    painter->save();
    painter->fillRect(o.rect, o.palette.color(QPalette::Base));
    if (m_kind == StyleSampleComboBox::FillStyle) {
        painter->fillRect(r1, QBrush(text, Qt::BrushStyle(value)));
    } else {
        const bool width = m_kind == StyleSampleComboBox::PenWidth;
        painter->setPen(QPen(text, width ? value : 3, width ? Qt::SolidLine : Qt::PenStyle(value), Qt::FlatCap,
                             Qt::BevelJoin));
        const int y = o.rect.center().y();
        // In a row 90 wide starting at 0, the line runs from 10 to 79.
        painter->drawLine(o.rect.left() + 10, y, o.rect.right() - 10, y);
    }
    painter->setBrush(Qt::NoBrush);
    // The frame comes last so that it lies over the sample. The inset of 2 keeps the 3-pixel
    // highlight stroke inside the row.
    if (o.state & QStyle::State_Selected) {
        painter->setPen(QPen(o.palette.color(QPalette::Highlight), 3, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        painter->drawRect(o.rect.adjusted(2, 2, -2, -2));
    } else {
        painter->setPen(QPen(text, 1));
        painter->drawRect(r1);
    }
    painter->restore();
}

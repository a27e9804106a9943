#include "studies/StyleSampleComboBox.h"

#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStylePainter>

StyleSampleComboBox::StyleSampleComboBox(Kind kind, const QList<int> &values, int initialIndex, QWidget *parent)
    : QComboBox(parent), m_kind(kind)
{
    setItemDelegate(new StyleSampleItemDelegate(kind, this));
    for (int value : values)
        addItem(QString(), value);
    setMaxVisibleItems(count() + 1);
    setCurrentIndex(initialIndex);
    // Connected after the initial index, so construction announces nothing.
    connect(this, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int i) { currentValueChanged(itemData(i).toInt()); });
}

void StyleSampleComboBox::setCurrentValue(int value)
{
    const int i = findData(value, Qt::UserRole, Qt::MatchExactly);
    if (i >= 0)
        setCurrentIndex(i);
}

void StyleSampleComboBox::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText.clear();
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);

    QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    QColor background = Qt::transparent;
    QColor foreground = palette().color(QPalette::WindowText);
    if (isEditable()) {
        background = palette().color(QPalette::Base);
        foreground = palette().color(QPalette::Text);
    }
    if (isEditable() || m_kind == FillStyle)
        field.adjust(2, 2, -2, -2);
    painter.fillRect(field, background);
    const int value = currentValue();
    if (m_kind == FillStyle) {
        painter.fillRect(field, QBrush(foreground, Qt::BrushStyle(value)));
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(field);
        return;
    }
    const QPen pen(foreground, m_kind == PenWidth ? value : 3, m_kind == PenWidth ? Qt::SolidLine : Qt::PenStyle(value),
                   Qt::FlatCap, Qt::BevelJoin);
    painter.setPen(pen);
    const int y = field.center().y();
    painter.drawLine(field.left(), y, field.right(), y);
}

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
        painter->drawLine(o.rect.left() + 10, y, o.rect.right() - 10, y);
    }
    painter->setBrush(Qt::NoBrush);
    if (o.state & QStyle::State_Selected) {
        painter->setPen(QPen(o.palette.color(QPalette::Highlight), 3, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        painter->drawRect(o.rect.adjusted(2, 2, -2, -2));
    } else {
        painter->setPen(QPen(text, 1));
        painter->drawRect(r1);
    }
    painter->restore();
}

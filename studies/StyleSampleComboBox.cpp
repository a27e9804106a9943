/*
 * Shows a list of int values as drawn samples, both in the closed box and, through a delegate
 * chosen by kind, in the popup. The constructor installs the delegate, adds the values as items
 * without text and selects the initial one; after that, index changes reach the subclass through
 * currentValueChanged. Painting reads the current value back and turns it into a pen or a brush.
 */
#include "studies/StyleSampleComboBox.h"

#include "studies/BrushStyleItemDelegate.h"
#include "studies/PenStyleItemDelegate.h"
#include "studies/PenWidthItemDelegate.h"

#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStylePainter>

StyleSampleComboBox::StyleSampleComboBox(Kind kind, const QList<int> &values, int initialIndex, QWidget *parent)
    : QComboBox(parent), m_kind(kind)
{
    switch (kind) {
    case PenWidth: setItemDelegate(new PenWidthItemDelegate(this)); break;
    case PenStyle: setItemDelegate(new PenStyleItemDelegate(this)); break;
    case FillStyle: setItemDelegate(new BrushStyleItemDelegate(this)); break;
    }
    for (int value : values)
        addItem(QString(), value);
    // The limit is above the number of items, so it never makes the popup scroll.
    setMaxVisibleItems(count() + 1);
    setCurrentIndex(initialIndex);
    // Connected after the initial index, so construction announces nothing.
    connect(this, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int i) { currentValueChanged(itemData(i).toInt()); });
}

void StyleSampleComboBox::setCurrentValue(int value)
{
    // findData gives -1 when no item matches.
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
    // Draws the frame and arrow only. The style's label is left out because the sample takes its
    // place in the edit field.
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
    // With no current item the value is 0: no line as a pen style (Qt::NoPen), no pattern as a
    // brush style (Qt::NoBrush), and a one-pixel line as a width.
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

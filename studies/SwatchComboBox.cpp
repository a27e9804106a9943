/*
 * Fills itself once from the custom colours and translates between the current index and a colour
 * through the QColor stored with each item.
 */
#include "studies/SwatchComboBox.h"

#include <QColorDialog>
#include <QIcon>

SwatchComboBox::SwatchComboBox(QWidget *parent)
    : QComboBox(parent)
{
    for (int i = 0; i < QColorDialog::customCount(); ++i) {
        const QColor c = QColorDialog::customColor(i);
        addItem(QIcon(), c.name());
        // A colour under this role is painted as a swatch by the standard delegate.
        setItemData(i, c, Qt::DecorationRole);
    }
    setFocusPolicy(Qt::WheelFocus);
}

QColor SwatchComboBox::color() const
{
    const int i = currentIndex();
    return i < 0 ? QColor() : itemData(i, Qt::DecorationRole).value<QColor>();
}

void SwatchComboBox::setColor(const QColor &color)
{
    for (int i = 0; i < count(); ++i) {
        const QColor item = itemData(i, Qt::DecorationRole).value<QColor>();
        // Compares packed values because QColor's == also compares the colour model.
        if (item.isValid() && color.isValid() && item.rgba() == color.rgba()) {
            setCurrentIndex(i);
            return;
        }
    }
    setCurrentIndex(-1);
}

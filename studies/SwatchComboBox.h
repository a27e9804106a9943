#pragma once

#include <QColor>
#include <QComboBox>

// A combo box of the user's colour swatches (the colour dialog's custom colours, as they are
// when the box is made). Its user property `color` lets item-editor factories use it.
class SwatchComboBox : public QComboBox
{
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor USER true)
public:
    explicit SwatchComboBox(QWidget *parent = nullptr);

    // The current item's colour; invalid with no current item.
    QColor color() const;

public slots:
    // Makes current the first item of exactly this colour (alpha included, whatever the
    // colour model), or no item when none is.
    void setColor(const QColor &color);
};

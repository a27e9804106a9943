#pragma once

#include <QColor>
#include <QWidget>

class ColorToolButton;
class PenStyleComboBox;
class PenWidthComboBox;

// Colour, width and style of one line in a row. It has no change signal: the owner reads the
// values when it needs them.
class StrokeStyleEditWidget : public QWidget
{
    Q_OBJECT

public:
    explicit StrokeStyleEditWidget(QWidget *parent = nullptr);

    QColor color() const;
    void setColor(const QColor &color);
    double width() const;
    // Truncated to a whole number; a width the combo does not offer leaves it as it is.
    void setWidth(double width);
    int penStyle() const;
    void setPenStyle(Qt::PenStyle style);

    ColorToolButton *colorButton() const { return m_color; }
    PenWidthComboBox *widthCombo() const { return m_width; }
    PenStyleComboBox *styleCombo() const { return m_style; }

private:
    ColorToolButton *m_color;
    PenWidthComboBox *m_width;
    PenStyleComboBox *m_style;
};

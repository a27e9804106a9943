#pragma once

#include <QComboBox>

// A combo box that shows line widths, line styles or fill patterns as drawn samples. Items
// have no text; their value is an int under Qt::UserRole.
class StyleSampleComboBox : public QComboBox
{
    Q_OBJECT

public:
    enum Kind { PenWidth, PenStyle, FillStyle };

    StyleSampleComboBox(Kind kind, const QList<int> &values, int initialIndex, QWidget *parent);

    Kind kind() const { return m_kind; }
    int currentValue() const { return currentData().toInt(); }
    // Selects the first item with this value; an unknown value changes nothing.
    void setCurrentValue(int value);

    QSize sizeHint() const override { return QSize(90, 15); }

protected:
    void paintEvent(QPaintEvent *event) override;
    // Called with the new item's value whenever the current index changes.
    virtual void currentValueChanged(int value) = 0;

private:
    Kind m_kind;
};

/*
 * Gives the base class's int values the type Qt::BrushStyle: getter, slot and signal only cast, so
 * the stored value is the enum's own number, such as 1 for Qt::SolidPattern.
 */
#pragma once

#include "studies/StyleSampleComboBox.h"

class BrushStyleComboBox : public StyleSampleComboBox
{
    Q_OBJECT

public:
    explicit BrushStyleComboBox(QWidget *parent = nullptr);
    Qt::BrushStyle currentBrushStyle() const { return Qt::BrushStyle(currentValue()); }

public slots:
    void setCurrentBrushStyle(Qt::BrushStyle value) { setCurrentValue(int(value)); }

signals:
    void currentBrushStyleChanged(Qt::BrushStyle value);

protected:
    void currentValueChanged(int value) override { emit currentBrushStyleChanged(Qt::BrushStyle(value)); }
};

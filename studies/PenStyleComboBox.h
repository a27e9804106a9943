/*
 * Gives the integer-valued StyleSampleComboBox a Qt::PenStyle interface: the getter and setter
 * cast between the two types, and the base's currentValueChanged hook is passed on as a typed
 * signal.
 */
#pragma once

#include "studies/StyleSampleComboBox.h"

class PenStyleComboBox : public StyleSampleComboBox
{
    Q_OBJECT

public:
    explicit PenStyleComboBox(QWidget *parent = nullptr);
    Qt::PenStyle currentPenStyle() const { return Qt::PenStyle(currentValue()); }

public slots:
    void setCurrentPenStyle(Qt::PenStyle value) { setCurrentValue(int(value)); }

signals:
    void currentPenStyleChanged(Qt::PenStyle value);

protected:
    void currentValueChanged(int value) override { emit currentPenStyleChanged(Qt::PenStyle(value)); }
};

/*
 * Gives StyleSampleComboBox the vocabulary of pen widths: the base's integer value is the width
 * itself, and its change hook is passed on as currentPenWidthChanged.
 */
#pragma once

#include "studies/StyleSampleComboBox.h"

class PenWidthComboBox : public StyleSampleComboBox
{
    Q_OBJECT

public:
    explicit PenWidthComboBox(QWidget *parent = nullptr);
    int currentPenWidth() const { return currentValue(); }

public slots:
    void setCurrentPenWidth(int value) { setCurrentValue(value); }

signals:
    void currentPenWidthChanged(int value);

protected:
    void currentValueChanged(int value) override { emit currentPenWidthChanged(value); }
};

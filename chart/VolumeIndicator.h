#pragma once

#include "chart/IndicatorPlot.h"

// The bars' volume as sticks in a pane of its own.
class VolumeIndicator : public IndicatorPlot
{
    Q_OBJECT
public:
    explicit VolumeIndicator(QWidget *parent = nullptr);

    QString name() const override;
    QString type() const override;
    hvta::IndicatorParameters parameters() const override;
    bool updateAll() override;

public slots:
    void calculate() override;
};

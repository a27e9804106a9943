#pragma once

#include "chart/IndicatorPlot.h"

// Five moving averages on the price pane: EMA 5, 21, 55, 200 of the closes and SMA 8 of the opens.
class MovingAveragePlot : public IndicatorPlot
{
    Q_OBJECT
public:
    explicit MovingAveragePlot(QWidget *parent = nullptr);

    QString name() const override;
    QString type() const override;
    hvta::IndicatorParameters parameters() const override;
    bool update(bool refreshLast) override;
    bool updateAll() override;

public slots:
    void calculate() override;

private:
    QVector<QVector<double>> m_lines;
};

#pragma once

#include "chart/IndicatorPlot.h"

// Moving-average convergence and divergence (12, 26, 9) in a pane of its own.
class MacdPlot : public IndicatorPlot
{
    Q_OBJECT
public:
    explicit MacdPlot(QWidget *parent = nullptr);

    QString name() const override;
    QString type() const override;
    hvta::IndicatorParameters parameters() const override;
    bool update(bool refreshLast) override;
    bool updateAll() override;
    QVector<QVector<double>> lines() const { return m_lines; }

public slots:
    void calculate() override;

private:
    int fastPeriod = 12;
    int slowPeriod = 26;
    int signalPeriod = 9;
    QVector<QVector<double>> m_lines;
};

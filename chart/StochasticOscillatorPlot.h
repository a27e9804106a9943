#pragma once

#include "chart/IndicatorPlot.h"

// Stochastic oscillator (8, 3, 5) on closing prices, in a pane of its own.
class StochasticOscillatorPlot : public IndicatorPlot
{
    Q_OBJECT
public:
    explicit StochasticOscillatorPlot(QWidget *parent = nullptr);

    QString name() const override;
    QString type() const override;
    hvta::IndicatorParameters parameters() const override;
    bool update(bool refreshLast) override;
    bool updateAll() override;
    QVector<QVector<double>> lines() const { return m_lines; }
    PlotCurve *kCurve() const { return m_kCurve; }
    PlotCurve *dCurve() const { return m_dCurve; }

public slots:
    void calculate() override;

private:
    PlotCurve *m_kCurve;
    PlotCurve *m_dCurve;
    int kPeriod = 8;
    int slowingPeriod = 5;
    int dPeriod = 3;
    QVector<QVector<double>> m_lines;
};

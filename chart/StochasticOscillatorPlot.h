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
    // Raw %K (worked out afresh here, the pane does not keep it), %D and %K Slow.
    QVector<QVector<double>> lines() const;
    PlotCurve *kCurve() const { return m_kCurve; }
    PlotCurve *dCurve() const { return m_dCurve; }

public slots:
    void calculate() override;

private:
    // Raw %K at [from, to) into out[i - from]: 0 before kPeriod.
    void rawK(int from, int to, double *out) const;
    // %D and %K Slow at [from, to) into d[i - from] and kSlow[i - from] (null: not wanted).
    void averagesOver(int from, int to, double *d, double *kSlow) const;

    PlotCurve *m_kCurve;
    PlotCurve *m_dCurve;
    int kPeriod = 8;
    int slowingPeriod = 5;
    int dPeriod = 3;
    // %D and %K Slow at 1 and 2; 0 stays empty.
    QVector<QVector<double>> m_lines;
};

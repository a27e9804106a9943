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
    // The five lines: fast and slow average (worked out afresh here, the pane does not keep
    // them), MACD, signal, histogram.
    QVector<QVector<double>> lines() const;

public slots:
    void calculate() override;

private:
    int fastPeriod = 12;
    int slowPeriod = 26;
    int signalPeriod = 9;
    // MACD, signal and histogram at 2, 3 and 4; 0 and 1 stay empty.
    QVector<QVector<double>> m_lines;
    // The two averages at the bar before the last, for ticks in the last bar.
    double m_fastBeforeLast = 0;
    double m_slowBeforeLast = 0;
};

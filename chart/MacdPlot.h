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
    // The five lines: fast and slow average, MACD, signal, histogram (the averages and the
    // histogram worked out afresh here; the pane keeps only MACD and signal).
    QVector<QVector<double>> lines() const;

public slots:
    void calculate() override;

private:
    int fastPeriod = 12;
    int slowPeriod = 26;
    int signalPeriod = 9;
    // MACD and signal at 2 and 3; 0, 1 and 4 (the histogram, their difference) stay empty.
    QVector<QVector<double>> m_lines;
    // The two averages at the bar before the last, for ticks in the last bar.
    double m_fastBeforeLast = 0;
    double m_slowBeforeLast = 0;
};

#pragma once

#include "chart/IndicatorPlot.h"

// Relative strength index (14, Wilder's smoothing) in a pane of its own.
class RelativeStrengthIndexPlot : public IndicatorPlot
{
    Q_OBJECT
public:
    explicit RelativeStrengthIndexPlot(QWidget *parent = nullptr);

    QString name() const override;
    QString type() const override;
    hvta::IndicatorParameters parameters() const override;
    bool update(bool refreshLast) override;
    bool updateAll() override;
    QVector<QVector<double>> lines() const { return m_lines; }
    PlotCurve *curve() const { return m_curve; }

public slots:
    void calculate() override;

private:
    PlotCurve *m_curve;
    int period = 14;
    QVector<QVector<double>> m_lines;
    // Average gain and loss at the bar before the last, for ticks in the last bar; valid while
    // the line has more than period + 1 values.
    double m_gainBeforeLast = 0;
    double m_lossBeforeLast = 0;
};

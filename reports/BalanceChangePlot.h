#pragma once

#include "reports/ReportPlot.h"

class QwtPlotBarChart;

// The trades' results as bars: one per posting, or the sum of each period.
class BalanceChangePlot : public ReportPlot
{
    Q_OBJECT

public:
    explicit BalanceChangePlot(QFCReport *report, QWidget *parent = nullptr);

    QwtPlotBarChart *barChart() const { return m_bars; }

public slots:
    void calculate() override;

private:
    QwtPlotBarChart *m_bars;
};

#pragma once

#include "reports/ReportPlot.h"

class QwtPlotBarChart;

// The number of trades closed in each period (by day when no period is chosen).
class TradesClosedPlot : public ReportPlot
{
    Q_OBJECT

public:
    explicit TradesClosedPlot(QFCReport *report, QWidget *parent = nullptr);

    QwtPlotBarChart *barChart() const { return m_bars; }

public slots:
    void calculate() override;

private:
    QwtPlotBarChart *m_bars;
};

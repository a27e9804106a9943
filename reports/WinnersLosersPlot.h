#pragma once

#include "reports/ReportPlot.h"

class QwtPlotMultiBarChart;

// Winning and losing trades of each period (by day when no period is chosen).
class WinnersLosersPlot : public ReportPlot
{
    Q_OBJECT

public:
    explicit WinnersLosersPlot(QFCReport *report, QWidget *parent = nullptr);

    QwtPlotMultiBarChart *multiBarChart() const { return m_chart; }

public slots:
    void calculate() override;

private:
    QwtPlotMultiBarChart *m_chart;
};

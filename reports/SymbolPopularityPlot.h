#pragma once

#include "reports/ReportPlot.h"

class QwtPlotMultiBarChart;

// Per symbol the number of closed trades, of sales and of purchases.
class SymbolPopularityPlot : public ReportPlot
{
    Q_OBJECT

public:
    explicit SymbolPopularityPlot(QFCReport *report, QWidget *parent = nullptr);

    QwtPlotMultiBarChart *multiBarChart() const { return m_chart; }

public slots:
    void calculate() override;

private:
    QwtPlotMultiBarChart *m_chart;
};

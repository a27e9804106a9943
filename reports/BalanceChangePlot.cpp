#include "reports/BalanceChangePlot.h"

#include "reports/AccountActivityModel.h"
#include "reports/QFCReport.h"
#include "reports/ReportSeries.h"

#include <qwt_column_symbol.h>
#include <qwt_plot_barchart.h>

BalanceChangePlot::BalanceChangePlot(QFCReport *report, QWidget *parent)
    : ReportPlot(report, parent)
    , m_bars(new QwtPlotBarChart(QString()))
{
    m_bars->attach(this);
    setGroupingEnabled(true);
}

void BalanceChangePlot::calculate()
{
    if (!report() || !report()->accountActivityModel())
        return;
    BatchChange batch(this);
    m_bars->setSamples(ReportSeries::balanceChange(*report()->accountActivityModel(), grouping()));
    auto *symbol = new QwtColumnSymbol(QwtColumnSymbol::Box);
    symbol->setFrameStyle(QwtColumnSymbol::Plain);
    symbol->setPalette(QPalette(QColor(palette().at(0))));
    symbol->setLineWidth(3);
    m_bars->setSymbol(symbol);
    setReportTitle(tr("Balance Change (%1)").arg(groupingName()));
    setDateAxis();
    replot();
}

/*
 * Draws balance changes as bars: one chart item, made in the constructor, is refilled by each
 * calculate() and the axis fitted to the new bars.
 */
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
    // Once attached, the item is deleted by the plot, by Qwt's default.
    m_bars->attach(this);
    setGroupingEnabled(true);
}

void BalanceChangePlot::calculate()
{
    if (!report() || !report()->accountActivityModel())
        return;
    BatchChange batch(this);
    const QVector<QPointF> bars = ReportSeries::balanceChange(*report()->accountActivityModel(), grouping());
    m_bars->setSamples(bars);
    QVector<double> x;
    for (const QPointF &b : bars)
        x.append(b.x());
    fitBottomAxis(x, periodMs(grouping()));
    // A new symbol each time, because setSymbol() takes ownership and deletes the one before.
    auto *symbol = new QwtColumnSymbol(QwtColumnSymbol::Box);
    symbol->setFrameStyle(QwtColumnSymbol::Plain);
    symbol->setPalette(QPalette(QColor(palette().at(0))));
    symbol->setLineWidth(3);
    m_bars->setSymbol(symbol);
    setReportTitle(tr("Balance Change (%1)").arg(groupingName()));
    setDateAxis();
    replot();
}

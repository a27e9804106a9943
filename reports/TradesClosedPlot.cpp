/*
 * Counts the report's closed trades by period and draws one bar for each point that ReportSeries
 * returns. The bar item is made once and attached to the plot, which deletes it; calculate() then
 * replaces its symbol and samples, fits the date axis to them and replots.
 */
#include "reports/TradesClosedPlot.h"

#include "reports/ClosedTradeModel.h"
#include "reports/QFCReport.h"
#include "reports/ReportSeries.h"

#include <qwt_column_symbol.h>
#include <qwt_date.h>
#include <qwt_plot_barchart.h>

TradesClosedPlot::TradesClosedPlot(QFCReport *report, QWidget *parent)
    : ReportPlot(report, parent)
    , m_bars(new QwtPlotBarChart(QString()))
{
    m_bars->attach(this);
    setGroupingEnabled(true);
}

void TradesClosedPlot::calculate()
{
    // 0 groups by single trades, which gives no period to count in. The switch to days is stored,
    // so it holds for later runs too.
    if (grouping() == 0)
        setGrouping(QwtDate::Day);
    // An empty table clears the chart: a statement without closed trades shows none.
    if (!report() || !report()->closedTradeModel())
        return;
    BatchChange batch(this);
    auto *symbol = new QwtColumnSymbol(QwtColumnSymbol::Box);
    symbol->setFrameStyle(QwtColumnSymbol::Plain);
    symbol->setPalette(QPalette(QColor(palette().at(0))));
    symbol->setLineWidth(3);
    // The chart takes ownership and deletes the symbol it had, so a new one at each run does not
    // pile up.
    m_bars->setSymbol(symbol);
    const QVector<QPointF> bars = ReportSeries::tradesClosed(*report()->closedTradeModel(), grouping());
    m_bars->setSamples(bars);
    QVector<double> x;
    for (const QPointF &b : bars)
        x.append(b.x());
    // The bars' own dates and the length of one period in milliseconds decide the axis range.
    fitBottomAxis(x, periodMs(grouping()));
    setReportTitle(tr("Trades Closed (%1)").arg(groupingName()));
    setDateAxis();
    replot();
}

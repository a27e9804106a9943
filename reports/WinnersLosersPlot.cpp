/*
 * Draws two bars side by side for each period, one for winning and one for losing trades.
 * calculate() counts the closed trades through ReportSeries, places the pairs at 0, 1, 2 and so
 * on, and gives the bottom axis a scale draw that knows the date of each place.
 */
#include "reports/WinnersLosersPlot.h"

#include "reports/BarChartDateScaleDraw.h"
#include "reports/ClosedTradeModel.h"
#include "reports/QFCReport.h"
#include "reports/ReportSeries.h"

#include <qwt_column_symbol.h>
#include <qwt_legend.h>
#include <qwt_plot_multi_barchart.h>

WinnersLosersPlot::WinnersLosersPlot(QFCReport *report, QWidget *parent)
    : ReportPlot(report, parent)
    , m_chart(new QwtPlotMultiBarChart(QString()))
{
    m_chart->attach(this);
    setAxisTitle(QwtPlot::yLeft, tr("Trades"));
    insertLegend(new QwtLegend, QwtPlot::BottomLegend);
    setGroupingEnabled(true);
}

void WinnersLosersPlot::calculate()
{
    // Without a period there would be no group to count in, so 0 is replaced by days and stays
    // replaced.
    if (grouping() == 0)
        setGrouping(QwtDate::Day);
    // An empty table clears the chart: a statement without closed trades shows none.
    if (!report() || !report()->closedTradeModel())
        return;
    BatchChange batch(this);
    const ReportSeries::PeriodCounts counts = ReportSeries::winnersLosers(*report()->closedTradeModel(), grouping());
    QVector<QwtSetSample> samples;
    // The sample's place is its index, not its date, which keeps the pairs evenly spaced. The
    // index must match counts.positions, from which the axis gets its dates.
    for (int i = 0; i < counts.values.size(); ++i)
        samples.append(QwtSetSample(i, counts.values.at(i)));
    const char *const colors[] = {"#AECF00", "#FF950E"};
    // k is the bar's place within a pair and must follow the order of the titles below: 0 for
    // winners, 1 for losers. The chart owns the symbols and deletes those it had.
    for (int k = 0; k < 2; ++k) {
        auto *symbol = new QwtColumnSymbol(QwtColumnSymbol::Box);
        symbol->setFrameStyle(QwtColumnSymbol::Plain);
        symbol->setLineWidth(1);
        symbol->setPalette(QPalette(QColor(QLatin1String(colors[k]))));
        m_chart->setSymbol(k, symbol);
    }
    m_chart->setBarTitles({QwtText(tr("Winner")), QwtText(tr("Loser"))});
    m_chart->setSamples(samples);
    m_chart->setLegendIconSize(QSize(10, 14));
    // The group dates are local times, like the report's.
    auto *scale = new BarChartDateScaleDraw(counts.positions, Qt::LocalTime);
    // The dates are fixed when the scale draw is made, so each run makes a new one; the axis
    // deletes the old one.
    scale->setGrouping(QwtDate::IntervalType(grouping()));
    setAxisScaleDraw(QwtPlot::xBottom, scale);
    setBarAxis(counts.positions.size());
    setReportTitle(tr("Winners and Losers (%1)").arg(groupingName()));
    replot();
}

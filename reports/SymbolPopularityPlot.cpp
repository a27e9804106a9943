/*
 * Draws three bars per symbol for its total, short and long closed trades. calculate() gets the
 * counts from ReportSeries and rebuilds samples, colours, labels and axis from them; the index of
 * a symbol links all of these.
 */
#include "reports/SymbolPopularityPlot.h"

#include "reports/BarChartScaleDraw.h"
#include "reports/ClosedTradeModel.h"
#include "reports/QFCReport.h"
#include "reports/ReportSeries.h"

#include <qwt_column_symbol.h>
#include <qwt_legend.h>
#include <qwt_plot_multi_barchart.h>

SymbolPopularityPlot::SymbolPopularityPlot(QFCReport *report, QWidget *parent)
    : ReportPlot(report, parent)
    , m_chart(new QwtPlotMultiBarChart(QString()))
{
    m_chart->attach(this);
    setAxisTitle(QwtPlot::yLeft, tr("Trades"));
    insertLegend(new QwtLegend, QwtPlot::BottomLegend);
}

void SymbolPopularityPlot::calculate()
{
    // An empty table clears the chart: a statement without closed trades shows none.
    if (!report() || !report()->closedTradeModel())
        return;
    // Automatic replots stay off until the method returns, so the chart is drawn once by the
    // explicit replot() at the end.
    BatchChange batch(this);
    const ReportSeries::SymbolCounts counts = ReportSeries::symbolPopularity(*report()->closedTradeModel());
    QVector<QwtSetSample> samples;
    // Symbol i stands at x = i, the position for which setBarAxis() places a tick.
    for (int i = 0; i < counts.values.size(); ++i)
        samples.append(QwtSetSample(i, counts.values.at(i)));
    if (!counts.symbols.isEmpty()) {
        // One colour per value, from the plot's own list of colour names and not the widget
        // palette.
        for (int k = 0; k < 3; ++k) {
            auto *symbol = new QwtColumnSymbol(QwtColumnSymbol::Box);
            symbol->setFrameStyle(QwtColumnSymbol::Plain);
            symbol->setLineWidth(1);
            symbol->setPalette(QPalette(QColor(palette().at(k))));
            m_chart->setSymbol(k, symbol);
        }
    }
    m_chart->setSamples(samples);
    // The titles must follow the order of the values in symbolPopularity(), where sales come
    // before purchases.
    m_chart->setBarTitles({QwtText(tr("Total")), QwtText(tr("Short")), QwtText(tr("Long"))});
    m_chart->setLegendIconSize(QSize(10, 14));
    setAxisScaleDraw(QwtPlot::xBottom, new BarChartScaleDraw(counts.symbols.toVector()));
    // Allows one major tick per symbol, so that labels are not thinned out.
    setAxisMaxMajor(QwtPlot::xBottom, counts.symbols.size());
    setBarAxis(counts.symbols.size());
    setAxisLabelRotation(QwtPlot::xBottom, -60.0);
    setAxisLabelAlignment(QwtPlot::xBottom, Qt::AlignLeft | Qt::AlignBottom);
    setReportTitle(tr("Symbol Popularity"));
    replot();
}

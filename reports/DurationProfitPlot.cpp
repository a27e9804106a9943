/*
 * Plots closed trades as dots of duration against profit, in the value type chosen. The
 * constructor turns the area curve into bare dots, and calculate() refills that same curve.
 */
#include "reports/DurationProfitPlot.h"

#include "reports/AccountActivityModel.h"
#include "reports/ClosedTradeModel.h"
#include "reports/QFCReport.h"
#include "reports/ReportSeries.h"

#include <qwt_plot_curve.h>
#include <qwt_scale_draw.h>

DurationProfitPlot::DurationProfitPlot(QFCReport *report, QWidget *parent) : ReportPlot(report, parent)
{
    setValueTypeEnabled(true);
    addAreaCurve();
    // The x values are hours, not dates, so the axis needs a plain number scale.
    setAxisScaleDraw(QwtPlot::xBottom, new QwtScaleDraw);
    QwtPlotCurve *curve = curves().first();
    curve->setStyle(QwtPlotCurve::Dots);
    curve->setBrush(Qt::NoBrush);
    addZeroLine(0, QPen(Qt::black, 1, Qt::SolidLine));
}

void DurationProfitPlot::calculate()
{
    // The series is built from both tables; with either one absent the plot stays as it was.
    if (!report() || !report()->closedTradeModel() || !report()->accountActivityModel())
        return;
    BatchChange batch(this);
    const ReportSeries::Curve series = ReportSeries::durationProfit(
        *report()->closedTradeModel(), *report()->accountActivityModel(), valueType());
    setAxisScaleDraw(QwtPlot::xBottom, new QwtScaleDraw);
    curves().first()->setSymbol(nullptr);
    setCurveSamples(series.x, series.y);
    fitBottomAxis(series.x, 1.0);
    setReportTitle(tr("Duration to Profit (%1)").arg(valueTypeName()));
    setAxisTitle(QwtPlot::yLeft, tr("Profit (%1)").arg(valueTypeName()));
    setAxisTitle(QwtPlot::xBottom, tr("Duration (%1)").arg(tr("Hours")));
    replot();
}

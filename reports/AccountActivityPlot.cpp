#include "reports/AccountActivityPlot.h"

#include "reports/AccountActivityModel.h"
#include "reports/QFCReport.h"
#include "reports/ReportSeries.h"

#include <qwt_plot_curve.h>
#include <qwt_scale_draw.h>

AccountActivityPlot::AccountActivityPlot(QFCReport *report, QWidget *parent) : ReportPlot(report, parent)
{
    addAreaCurve();
    setGroupingEnabled(true);
}

void AccountActivityPlot::calculate()
{
    if (!report() || !report()->accountActivityModel())
        return;
    BatchChange batch(this);
    const ReportSeries::Curve series = ReportSeries::accountActivity(*report()->accountActivityModel(), grouping());
    QwtPlotCurve *curve = curves().first();
    if (grouping() != 0) {
        setDateAxis();
        curve->setSymbol(dotSymbol(curve->pen().color()));
    } else {
        setAxisScaleDraw(QwtPlot::xBottom, new QwtScaleDraw);
        curve->setSymbol(nullptr);
    }
    setCurveSamples(series.x, series.y);
    fitBottomAxis(series.x, grouping() == 0 ? 1.0 : periodMs(grouping()));
    setReportTitle(tr("Account Activity (%1)").arg(groupingName()));
    replot();
}

/*
 * Draws the cumulative profit from the account activity table as an area curve, worked out anew by
 * calculate() for the chosen grouping.
 */
#include "reports/CumulativeProfitPlot.h"

#include "reports/AccountActivityModel.h"
#include "reports/QFCReport.h"
#include "reports/ReportSeries.h"


CumulativeProfitPlot::CumulativeProfitPlot(QFCReport *report, QWidget *parent) : ReportPlot(report, parent)
{
    addAreaCurve();
    setGroupingEnabled(true);
}

void CumulativeProfitPlot::calculate()
{
    // With no report or no table, the curve and title stay as they were.
    if (!report() || !report()->accountActivityModel())
        return;
    BatchChange batch(this);
    const ReportSeries::Curve series = ReportSeries::cumulativeProfit(*report()->accountActivityModel(), grouping());
    showRowsOrPeriods(series.x, series.y, tr("Cumulative Profit (%1)").arg(groupingName()));
}

/*
 * Draws the account activity table as an area curve, worked out anew by calculate() for the
 * grouping chosen at that time.
 */
#include "reports/AccountActivityPlot.h"

#include "reports/AccountActivityModel.h"
#include "reports/QFCReport.h"
#include "reports/ReportSeries.h"


AccountActivityPlot::AccountActivityPlot(QFCReport *report, QWidget *parent) : ReportPlot(report, parent)
{
    addAreaCurve();
    setGroupingEnabled(true);
}

void AccountActivityPlot::calculate()
{
    // With no report or no table, the curve and title stay as they were.
    if (!report() || !report()->accountActivityModel())
        return;
    BatchChange batch(this);
    const ReportSeries::Curve series = ReportSeries::accountActivity(*report()->accountActivityModel(), grouping());
    showRowsOrPeriods(series.x, series.y, tr("Account Activity (%1)").arg(groupingName()));
}

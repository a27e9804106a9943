#pragma once

#include "chartwindow/ChartServices.h"
#include "scripting/StudyChart.h"

class QTAChartChart;

// The study editor's chart: a chart document of EUR/USD in 5-minute bars of the broker's feed,
// its link controls off, seen by scripting through the StudyChart interface.
class StudyEditorChart : public StudyChart
{
    Q_OBJECT

public:
    StudyEditorChart(ChartServices services, QWidget *parent);

    QTAChartChart *chart() const { return m_chart; }

    QWidget *widget() override;
    void addIndicator(IndicatorPlot *study) override;
    void addOverlayIndicator(IndicatorPlot *study) override;
    void removeIndicator(IndicatorPlot *study) override;
    void removeOverlayIndicator(IndicatorPlot *study) override;

private:
    QTAChartChart *m_chart;
};

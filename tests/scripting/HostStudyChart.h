#pragma once

#include "ChartHost.h"
#include "chart/IndicatorPlot.h"
#include "scripting/StudyChart.h"

#include <QPointer>

// The chart test host as the study editor's chart: studies come and go the way the chart
// document handles them (announced, taken off, deleted later).
class HostStudyChart : public StudyChart
{
public:
    explicit HostStudyChart(QWidget *parent)
        : StudyChart(parent), m_host(new ChartHost(QSize(500, 400)))
    {
        m_host->setParent(parent);
        m_host->setBars(ChartHost::randomWalk(200));
    }

    QWidget *widget() override { return m_host; }
    ChartHost *host() const { return m_host; }

    void addIndicator(IndicatorPlot *study) override { m_host->addIndicator(study); }
    void addOverlayIndicator(IndicatorPlot *study) override { m_host->addOverlayIndicator(study); }
    void removeIndicator(IndicatorPlot *study) override { take(study); }
    void removeOverlayIndicator(IndicatorPlot *study) override { take(study); }

    // Studies on the chart that are not on their way out.
    int studyCount() const
    {
        int n = 0;
        for (IndicatorPlot *p : m_host->panes() + m_host->overlays())
            n += m_gone.contains(p) ? 0 : 1;
        return n;
    }

private:
    void take(IndicatorPlot *study)
    {
        emit removingIndicator(study);
        m_gone.append(study);
        study->hide();
        study->deleteLater();
    }

    QPointer<ChartHost> m_host;
    QList<IndicatorPlot *> m_gone;
};

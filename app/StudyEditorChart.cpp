/*
 * Wraps a chart with a preset symbol, interval and feed, and passes study calls on to it and its
 * removal signal back out.
 */
#include "app/StudyEditorChart.h"

#include "app/VantorelApplication.h"
#include "chart/IndicatorPlot.h"
#include "chartwindow/QTAChartChart.h"
#include "marketdata/DataFeed.h"

StudyEditorChart::StudyEditorChart(ChartServices services, QWidget *parent)
    : StudyChart(parent)
{
    // A colour scheme supplied by the caller is kept. The fallback asks the application at each
    // call, so it does not freeze the scheme found at construction, and an empty answer becomes
    // ColorScheme(2).
    if (!services.colorScheme)
        services.colorScheme = [] {
            const ColorScheme scheme = VantorelApplication::colorScheme();
            return scheme.isEmpty() ? ColorScheme(2) : scheme;
        };
    // The chart is given the caller's widget as parent, not this object.
    m_chart = new QTAChartChart(services, parent);
    m_chart->setSymbol(QStringLiteral("EUR/USD"));
    m_chart->setInterval(QStringLiteral("m5"));
    m_chart->setDataFeed(fx::brokerDataFeed());
    m_chart->setLinkingDisabled(true);
    connect(m_chart, &QTAChartChart::removingIndicator, this, &StudyChart::removingIndicator);
}

QWidget *StudyEditorChart::widget()
{
    return m_chart;
}

void StudyEditorChart::addIndicator(IndicatorPlot *study)
{
    m_chart->addIndicator(study);
}

void StudyEditorChart::addOverlayIndicator(IndicatorPlot *study)
{
    m_chart->addOverlayIndicator(study);
}

void StudyEditorChart::removeIndicator(IndicatorPlot *study)
{
    m_chart->removeIndicator(study);
}

void StudyEditorChart::removeOverlayIndicator(IndicatorPlot *study)
{
    m_chart->removeOverlayIndicator(study);
}

#pragma once

#include "chartwindow/IndicatorPlot2.h"
#include "marketdata/TACandles.h"

// Daily pivots: from each of the last two daily bars of the chart's symbol the pivot, three
// supports, three resistances and six mid-levels, each a horizontal line across the calendar
// day after that bar. Recomputed when a new daily open of the symbol arrives and when the
// chart marks its studies dirty. Disabled until the broker's tables are loaded.
class PivotPointIndicator : public IndicatorPlot2
{
    Q_OBJECT

public:
    enum Pen { PivotPen, SupportPen, ResistancePen, MidPen };

    explicit PivotPointIndicator(const OverlayServices &services, QTAChartChart *chart = nullptr);

    QString name() const override;
    // The daily bars of the last calculation (0: the one with the current daily open).
    const TACandles &dailyBars() const { return m_dailyBars; }

public slots:
    void calculate() override;
    bool updateAll() override;

private slots:
    void setTable();
    void onDailyOpenUpdated(QString symbol);

private:
    TACandles m_dailyBars;
};

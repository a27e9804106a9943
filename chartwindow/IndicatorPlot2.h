#pragma once

#include "chart/IndicatorPlot.h"
#include "chart/AutoReplotGuard.h"
#include "chartwindow/OverlayServices.h"
#include "marketdata/ChartSymbol.h"

#include <QFont>
#include <QPointer>
#include <QSharedPointer>
#include <qwt_text.h>

class QTAChartChart;
class TradePlotMarker;

// The base of the overlays that draw the user's trading and reference levels over a chart's
// prices (trades, orders, closed trades, pivots, alerts). Never a pane of its own: the chart
// shows the items it announces on the price pane. It follows the chart's symbol and empties
// itself when the symbol, the data feed or the interval changes; the chart's next update
// draws it again. An overlay made without a chart (from a chart file) joins the chart that
// takes it.
class IndicatorPlot2 : public IndicatorPlot
{
    Q_OBJECT

public:
    explicit IndicatorPlot2(const OverlayServices &services, QTAChartChart *chart = nullptr);
    ~IndicatorPlot2() override;

    QString type() const override;
    hvta::IndicatorParameters parameters() const override;
    // Takes every item off with one replot of the price pane, not one per item.
    void removeIndicatorPlotItems() override;

    QTAChartChart *chart() const;
    // The instrument whose records the overlay draws (exact, case-sensitive).
    QString symbol() const { return m_symbol; }
    // The chart's symbol on its data feed; empty without a chart.
    fx::ChartSymbol chartSymbol() const;
    const OverlayServices &services() const { return m_services; }

    // A labelled horizontal line at a price, registered as an item of the overlay.
    QSharedPointer<TradePlotMarker> addPriceMarker(double price, const QString &text, const QPen &pen,
                                                   const QFont &font);
    // A straight line between two (time ms, price) points, returned; nothing (null) before the
    // overlay has a time axis.
    QSharedPointer<QwtPlotItem> addSegment(double time1, double price1, double time2, double price2, const QPen &pen);
    // The boxed label of the price lines: the pen's colour behind text in its contrast colour.
    static QwtText markerLabel(const QString &text, const QPen &pen, const QFont &font);
    // The font of the labels: the application's, 8 points, not bold.
    static QFont labelFont();

public slots:
    bool updateAll() override;
    void onSymbolChanged(QString symbol);
    void onIntervalChanged(QString interval);

protected:
    // Suspends the price pane's replot while items come and go; one replot at the end.
    AutoReplotGuard pricePaneBatch() const;
    bool event(QEvent *event) override;
    // Called once the overlay belongs to a chart.
    virtual void chartAttached() {}

private:
    void attachToChart(QTAChartChart *chart);

    OverlayServices m_services;
    QString m_symbol;
    QPointer<QTAChartChart> m_chart;
};

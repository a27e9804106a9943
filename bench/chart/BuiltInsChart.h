#pragma once

// A chart laid out as the chart window lays it out: the price pane, with the MACD, stochastic,
// RSI and volume panes below and the moving-average and Ichimoku overlays on it, computed over
// the bars and scrolled to their end at 11 pixels a bar. Without studies, the price pane alone.

#include "chart/CandlePlot.h"
#include "chart/IchimokuStudy.h"
#include "chart/MacdPlot.h"
#include "chart/MovingAveragePlot.h"
#include "chart/RelativeStrengthIndexPlot.h"
#include "chart/StochasticOscillatorPlot.h"
#include "chart/VolumeIndicator.h"

#include <QApplication>
#include <QFile>
#include <QVBoxLayout>
#include <QWidget>

#include <string>

struct BuiltInsChart
{
    QWidget window;
    CandlePlot *price = new CandlePlot;
    QList<IndicatorPlot *> panes;
    QList<IndicatorPlot *> overlays;

    explicit BuiltInsChart(const QSharedPointer<TACandles> &bars, bool studies = true)
    {
        window.resize(1600, 900 + 4 * 200);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(price, 900);
        if (studies) {
            panes = {new MacdPlot, new StochasticOscillatorPlot, new RelativeStrengthIndexPlot, new VolumeIndicator};
            overlays = {new MovingAveragePlot(&window), new IchimokuStudy(&window)};
        }
        for (IndicatorPlot *p : panes)
            layout->addWidget(p, 200);
        window.show();
        QApplication::processEvents();
        price->setSamples(bars);
        for (IndicatorPlot *p : panes) {
            p->setSamples(bars);
            p->updateAll();
        }
        for (IndicatorPlot *o : overlays) {
            o->hide();
            o->setSamples(bars);
            price->addOverlayIndicator(o);
            QObject::connect(o, &IndicatorPlot::indicatorPlotItemAdded, price, &QTAChartPlot::addPlotItem);
            o->updateAll();
        }
        price->setBarWidth(11);
        price->scrollToEnd();
        for (IndicatorPlot *p : panes)
            p->setAxisScaleDiv(QwtPlot::xBottom, price->axisScaleDiv(QwtPlot::xBottom));
        QApplication::processEvents();
    }
};

// The load averages of the last 1, 5 and 15 minutes, as /proc/loadavg gives them.
inline std::string loadAverageText()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return "unknown";
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.size() >= 3 ? (fields[0] + " " + fields[1] + " " + fields[2]).toStdString() : "unknown";
}

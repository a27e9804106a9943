// Chart pane repaint, indicator computation and tick handling.
// Run from a Release build: QT_QPA_PLATFORM=offscreen bench_chart

#include "chart/CandlePlot.h"
#include "chart/IchimokuStudy.h"
#include "chart/MacdPlot.h"
#include "chart/MovingAverage.h"
#include "chart/MovingAveragePlot.h"
#include "chart/RelativeStrengthIndexPlot.h"
#include "chart/StochasticOscillatorPlot.h"
#include "chart/VolumeIndicator.h"
#include "marketdata/TACandles.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QVBoxLayout>
#include <qwt_plot_canvas.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace {

QSharedPointer<TACandles> randomWalk(int n)
{
    auto bars = QSharedPointer<TACandles>::create();
    std::mt19937 rng(42);
    std::normal_distribution<double> step(0, 0.001), wick(0, 0.0005);
    double price = 1.1;
    for (QVector<double> *c : {&bars->open, &bars->high, &bars->low, &bars->close, &bars->volume,
                               &bars->openInterest, &bars->timestamp})
        c->resize(n);
    for (int i = 0; i < n; ++i) {
        const double o = price, c = o + step(rng);
        bars->open[i] = o;
        bars->close[i] = c;
        bars->high[i] = std::max(o, c) + std::abs(wick(rng));
        bars->low[i] = std::min(o, c) - std::abs(wick(rng));
        bars->volume[i] = double(100 + (qint64(i) * 7919) % 5000); // wide: i * 7919 passes INT_MAX past 271,183 bars
        bars->openInterest[i] = 0;
        bars->timestamp[i] = 1.0e12 + double(i) * 60000.0;
        price = c;
    }
    return bars;
}

QSharedPointer<TACandles> cachedBars(int n)
{
    static QMap<int, QSharedPointer<TACandles>> cache;
    if (!cache.contains(n))
        cache.insert(n, randomWalk(n));
    return cache.value(n);
}

// One full repaint of a 1600 x 900 price pane: the canvas is drawn afresh (no backing store).
void BM_Repaint(benchmark::State &state)
{
    const int n = int(state.range(0));
    const int type = int(state.range(1));
    const bool zoomedOut = state.range(2) != 0;
    CandlePlot pane;
    pane.resize(1600, 900);
    pane.show();
    QApplication::processEvents();
    pane.setColorScheme(ColorScheme(2));
    pane.setDisplayDigits(5);
    pane.setChartType(type);
    pane.setSamples(cachedBars(n));
    if (zoomedOut)
        pane.setAxisScale(QwtPlot::xBottom, 0, n + 3);
    else
        pane.setBarWidth(11);
    pane.scrollToEnd();
    pane.updateYAxisScaleToVisibleSamples();
    pane.replot();
    QApplication::processEvents();
    QImage image(pane.size(), QImage::Format_ARGB32_Premultiplied);
    auto *canvas = qobject_cast<QwtPlotCanvas *>(pane.canvas());
    for (auto _ : state) {
        canvas->invalidateBackingStore();
        pane.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetLabel(QStringLiteral("%1 bars, %2").arg(n).arg(zoomedOut ? "zoomed out" : "11 px/bar").toStdString());
}

// Panning by one bar: new visible range, price axis fitted to it, then the repaint.
void BM_PanOneBar(benchmark::State &state)
{
    const int n = int(state.range(0));
    CandlePlot pane;
    pane.resize(1600, 900);
    pane.show();
    QApplication::processEvents();
    pane.setColorScheme(ColorScheme(2));
    pane.setChartType(int(state.range(1)));
    pane.setSamples(cachedBars(n));
    pane.setAxisScale(QwtPlot::xBottom, 0, n + 3);
    QApplication::processEvents();
    QImage image(pane.size(), QImage::Format_ARGB32_Premultiplied);
    auto *canvas = qobject_cast<QwtPlotCanvas *>(pane.canvas());
    double shift = 0;
    for (auto _ : state) {
        shift = shift > 0 ? 0 : 1;
        pane.setAxisScale(QwtPlot::xBottom, shift, n + 3 + shift);
        pane.updateAxes();
        canvas->invalidateBackingStore();
        pane.render(&image);
    }
}

template <typename Indicator>
void BM_Indicator(benchmark::State &state)
{
    auto bars = cachedBars(int(state.range(0)));
    Indicator indicator;
    indicator.setSamples(bars);
    for (auto _ : state) {
        indicator.setDirty(true);
        indicator.updateAll();
    }
}

void BM_Sma200(benchmark::State &state)
{
    auto bars = cachedBars(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(MovingAverage(200).sma(bars->close));
}

void BM_Ema200(benchmark::State &state)
{
    auto bars = cachedBars(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(MovingAverage(200).ema(bars->close));
}

// A tick in the last bar with the six built-ins attached: new bars to every pane and overlay,
// the tick update, and the replot of every pane.
void BM_Tick(benchmark::State &state)
{
    const int n = int(state.range(0));
    QWidget window;
    window.resize(1600, 900 + 4 * 200);
    auto *layout = new QVBoxLayout(&window);
    auto *price = new CandlePlot;
    layout->addWidget(price, 900);
    QList<IndicatorPlot *> panes{new MacdPlot, new StochasticOscillatorPlot, new RelativeStrengthIndexPlot, new VolumeIndicator};
    for (IndicatorPlot *p : panes)
        layout->addWidget(p, 200);
    window.show();
    QApplication::processEvents();
    auto bars = QSharedPointer<TACandles>::create(*cachedBars(n));
    QList<IndicatorPlot *> overlays{new MovingAveragePlot(&window), new IchimokuStudy(&window)};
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

    double delta = 0.0001;
    for (auto _ : state) {
        state.PauseTiming();
        // The chart window hands over a fresh copy whose columns share all but the last bar.
        auto next = QSharedPointer<TACandles>::create(*bars);
        delta = -delta;
        next->close.last() += delta;
        next->high.last() = std::max(next->high.last(), next->close.last());
        next->low.last() = std::min(next->low.last(), next->close.last());
        next->volume.last() += 1;
        bars = next;
        state.ResumeTiming();

        price->setSamples(bars);
        for (IndicatorPlot *p : panes)
            p->setSamples(bars);
        for (IndicatorPlot *o : overlays)
            o->setSamples(bars);
        price->ensureYSampleVisible();
        for (IndicatorPlot *p : panes)
            p->update(true);
        for (IndicatorPlot *o : overlays)
            o->update(true);
        price->replot();
        for (IndicatorPlot *p : panes)
            p->replot();
    }
}

} // namespace

BENCHMARK(BM_Repaint)
    ->ArgsProduct({{100000, 1000000}, {0, 1, 3}, {0, 1}})
    ->ArgNames({"bars", "type", "zoomedOut"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PanOneBar)->ArgsProduct({{1000000}, {0, 3}})->ArgNames({"bars", "type"})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sma200)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ema200)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Indicator, MacdPlot)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Indicator, StochasticOscillatorPlot)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Indicator, RelativeStrengthIndexPlot)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Indicator, MovingAveragePlot)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Indicator, IchimokuStudy)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Indicator, VolumeIndicator)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Tick)->Arg(100000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

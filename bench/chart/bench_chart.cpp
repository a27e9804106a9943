// Chart pane repaint, indicator computation and tick handling.
// Run from a Release build: QT_QPA_PLATFORM=offscreen bench_chart
// The built-in indicators report the page faults of a recompute (faults/run: a recompute that
// writes the buffers it has touches no fresh pages) and the time of a new pane's first
// computation (first ms), and TA-Lib's STOCH, MACD and SMA(200) run
// in the same process as anchors. After the Google Benchmark runs a table sets each built-in
// against its anchor, both timed interleaved, best of many, so a busy machine skews neither.

#include "bench/common/RandomWalkBars.h"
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

#include <ta_func.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#if defined(__unix__)
#include <sys/resource.h>
#endif

namespace {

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

// Minor page faults of this process so far (0 where the system does not count them).
long minorFaults()
{
#if defined(__unix__)
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
#else
    return 0;
#endif
}

template <typename Indicator>
void BM_Indicator(benchmark::State &state)
{
    auto bars = cachedBars(int(state.range(0)));
    Indicator indicator;
    indicator.setSamples(bars);
    // The first computation of a new pane touches its lines for the first time; the loop times
    // the recomputes that follow.
    const auto t0 = std::chrono::steady_clock::now();
    indicator.updateAll();
    state.counters["first ms"] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    const long faults = minorFaults();
    for (auto _ : state) {
        indicator.setDirty(true);
        indicator.updateAll();
    }
    state.counters["faults/run"] =
        benchmark::Counter(double(minorFaults() - faults), benchmark::Counter::kAvgIterations);
}

// The simple average of 200 as a recompute does it: into the line it wrote last time.
void BM_Sma200(benchmark::State &state)
{
    auto bars = cachedBars(int(state.range(0)));
    QVector<double> out;
    MovingAverage(200).smaInto(bars->close, out);
    for (auto _ : state) {
        MovingAverage(200).smaInto(bars->close, out);
        benchmark::DoNotOptimize(out.constData());
    }
}

// TA-Lib's own functions over the same bars, into kept outputs.
struct TaLibAnchor
{
    const char *name;
    std::function<void(const TACandles &, std::vector<double> *)> run;
};

const std::vector<TaLibAnchor> &taLibAnchors()
{
    static const std::vector<TaLibAnchor> anchors = {
        {"STOCH", [](const TACandles &b, std::vector<double> *out) {
             int begin = 0, count = 0;
             TA_STOCH(0, b.close.size() - 1, b.high.constData(), b.low.constData(), b.close.constData(), 5, 3,
                      TA_MAType_SMA, 3, TA_MAType_SMA, &begin, &count, out[0].data(), out[1].data());
         }},
        {"MACD", [](const TACandles &b, std::vector<double> *out) {
             int begin = 0, count = 0;
             TA_MACD(0, b.close.size() - 1, b.close.constData(), 12, 26, 9, &begin, &count, out[0].data(),
                     out[1].data(), out[2].data());
         }},
        {"SMA(200)", [](const TACandles &b, std::vector<double> *out) {
             int begin = 0, count = 0;
             TA_SMA(0, b.close.size() - 1, b.close.constData(), 200, &begin, &count, out[0].data());
         }},
    };
    return anchors;
}

void BM_TaLibAnchor(benchmark::State &state)
{
    const TaLibAnchor &anchor = taLibAnchors().at(size_t(state.range(1)));
    auto bars = cachedBars(int(state.range(0)));
    std::vector<double> out[3];
    for (std::vector<double> &o : out)
        o.resize(size_t(bars->close.size()));
    anchor.run(*bars, out);
    const long faults = minorFaults();
    for (auto _ : state)
        anchor.run(*bars, out);
    state.counters["faults/run"] =
        benchmark::Counter(double(minorFaults() - faults), benchmark::Counter::kAvgIterations);
    state.SetLabel(std::string("TA-Lib ") + anchor.name);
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

// The figures of the speed issue's table: each built-in beside its TA-Lib anchor, best of
// `reps` runs taken in turn.
void printAnchorTable()
{
    using Clock = std::chrono::steady_clock;
    const int n = 1000000, reps = 15;
    const auto bars = cachedBars(n);
    auto time = [](const std::function<void()> &run) {
        const auto t0 = Clock::now();
        run();
        return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    };
    StochasticOscillatorPlot stoch;
    MacdPlot macd;
    IchimokuStudy ichimoku;
    QVector<double> sma;
    for (IndicatorPlot *p : {static_cast<IndicatorPlot *>(&stoch), static_cast<IndicatorPlot *>(&macd),
                             static_cast<IndicatorPlot *>(&ichimoku)}) {
        p->setSamples(bars);
        p->updateAll();
    }
    std::vector<double> out[3];
    for (std::vector<double> &o : out)
        o.resize(size_t(n));
    struct Row
    {
        const char *measure;
        std::function<void()> builtIn;
        int anchor; // index into taLibAnchors(), -1 none
        const char *target;
        bool mustLead;
    };
    const Row rows[] = {
        {"Stochastic (8, 3, 5)", [&] { stoch.updateAll(); }, 0, "<= 20 ms, ahead of TA-Lib", true},
        {"MACD (12, 26, 9)", [&] { macd.updateAll(); }, 1, "<= 20 ms", false},
        {"Ichimoku (9, 26, 52)", [&] { ichimoku.setDirty(true); ichimoku.updateAll(); }, -1, "<= 20 ms", false},
        {"SMA(200)", [&] { MovingAverage(200).smaInto(bars->close, sma); }, 2, "<= 20 ms", false},
    };
    std::printf("\nBuilt-ins against TA-Lib over %d bars (best of %d, interleaved)\n", n, reps);
    std::printf("%-22s %12s %10s %12s  %-26s %s\n", "built-in", "built-in ms", "anchor", "anchor ms", "target",
                "met");
    for (const Row &row : rows) {
        double mine = 1e30, theirs = 1e30;
        for (int r = 0; r < reps; ++r) {
            mine = std::min(mine, time(row.builtIn));
            if (row.anchor >= 0)
                theirs = std::min(theirs, time([&] { taLibAnchors().at(size_t(row.anchor)).run(*bars, out); }));
        }
        const bool met = mine <= 20.0 && (!row.mustLead || mine < theirs);
        if (row.anchor >= 0)
            std::printf("%-22s %12.2f %10s %12.2f  %-26s %s\n", row.measure, mine,
                        taLibAnchors().at(size_t(row.anchor)).name, theirs, row.target, met ? "yes" : "NO");
        else
            std::printf("%-22s %12.2f %10s %12s  %-26s %s\n", row.measure, mine, "-", "-", row.target,
                        met ? "yes" : "NO");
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
BENCHMARK(BM_TaLibAnchor)
    ->ArgsProduct({{1000000}, {0, 1, 2}})
    ->ArgNames({"bars", "function"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Tick)->Arg(100000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printAnchorTable();
    return 0;
}

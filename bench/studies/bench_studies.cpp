// TA-Lib wrapper overhead, every catalogue function with its defaults, and ticks into a chart
// with ten TA-Lib studies. Run from a Release build: QT_QPA_PLATFORM=offscreen bench_studies
// (scripts/bench studies). After the Google Benchmark runs it prints three tables.
//
// The wrapper is compared with direct calls run by run, interleaved, best of many: separate
// benchmark loops swing by a factor of two or three with where glibc puts (and whether it
// trims) the temporary buffers TA-Lib allocates inside MACD and STOCH on every call, which
// says nothing about the wrapper (with MALLOC_TRIM_THRESHOLD_ set high both loops agree).

#include "bench/common/RandomWalkBars.h"
#include "chart/CandlePlot.h"
#include "marketdata/TACandles.h"
#include "studies/IndicatorAttributes.h"
#include "studies/TAFuncInfo.h"
#include "studies/TAFunction.h"
#include "studies/TALib.h"
#include "studies/TaLibIndicatorPlot.h"

#include <QApplication>
#include <QVBoxLayout>

#include <ta_abstract.h>
#include <ta_func.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// ---- wrapper against direct calls ----

struct Case
{
    const char *name;
    // Values go by position to the function's optional inputs and must equal the constants written
    // in the direct call, or the two timings compare different work.
    QVariantList options;
    // The direct call over [0, n - 1] into preallocated outputs.
    std::function<void(const TACandles &, std::vector<std::vector<double>> &)> direct;
};

// The zeros in STOCH's options are moving average types, and 0 is TA_MAType_SMA, as in its direct
// call. MACD fills three outputs, so the caller must pass at least three buffers.
const std::vector<Case> &overheadCases()
{
    static const std::vector<Case> cases = {
        {"SMA", {200},
         [](const TACandles &b, std::vector<std::vector<double>> &out) {
             // TA-Lib writes its first result to element 0 and returns the bar it belongs to in
             // begin. For SMA 200 over 1,000,000 bars begin is 199 and count 999,801. Only the
             // time matters here, so both are dropped.
             int begin = 0, count = 0;
             TA_SMA(0, b.close.size() - 1, b.close.constData(), 200, &begin, &count, out[0].data());
         }},
        {"EMA", {30},
         [](const TACandles &b, std::vector<std::vector<double>> &out) {
             int begin = 0, count = 0;
             TA_EMA(0, b.close.size() - 1, b.close.constData(), 30, &begin, &count, out[0].data());
         }},
        {"RSI", {14},
         [](const TACandles &b, std::vector<std::vector<double>> &out) {
             int begin = 0, count = 0;
             TA_RSI(0, b.close.size() - 1, b.close.constData(), 14, &begin, &count, out[0].data());
         }},
        {"MACD", {12, 26, 9},
         [](const TACandles &b, std::vector<std::vector<double>> &out) {
             int begin = 0, count = 0;
             TA_MACD(0, b.close.size() - 1, b.close.constData(), 12, 26, 9, &begin, &count, out[0].data(),
                     out[1].data(), out[2].data());
         }},
        {"STOCH", {5, 3, 0, 3, 0},
         [](const TACandles &b, std::vector<std::vector<double>> &out) {
             int begin = 0, count = 0;
             TA_STOCH(0, b.close.size() - 1, b.high.constData(), b.low.constData(), b.close.constData(), 5, 3,
                      TA_MAType_SMA, 3, TA_MAType_SMA, &begin, &count, out[0].data(), out[1].data());
         }},
    };
    return cases;
}

// The function is built on a plain pointer to info. Members are destroyed in reverse order, so
// info, declared first, outlives the function.
struct Wrapped
{
    std::unique_ptr<TAFuncInfo> info;
    std::unique_ptr<TAFunction> function;
};

// Options are set by position from the first, and those not given keep their defaults. Returning
// the struct by value moves the pointers but not the objects, so the function's pointer to info
// stays valid.
Wrapped wrap(const QString &name, const QVariantList &options = {})
{
    Wrapped w;
    w.info.reset(TALib::funcInfo(name));
    w.function = std::make_unique<TAFunction>(w.info.get());
    for (int i = 0; i < options.size(); ++i)
        w.function->setOptInput(i, options.at(i));
    return w;
}

// Registers the inputs as the TA-Lib pane does: price inputs whole, real inputs the closes.
void registerInputs(TAFunction &f, const TACandles &bars)
{
    for (int i = 0; i < f.funcInfo().inputCount(); ++i) {
        if (f.funcInfo().inputParamInfo(i).type() == TA_Input_Price)
            f.setInputPrice(i, bars);
        else
            f.setInputReal(i, bars.close);
    }
}

double seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// The smallest of `reps` timings: the run with the least interference from the machine.
double bestOf(int reps, const std::function<void()> &run)
{
    // Larger than any real timing, so the first run replaces it. With no repetitions it would be
    // returned as it is.
    double best = 1e30;
    for (int r = 0; r < reps; ++r) {
        const auto t0 = Clock::now();
        run();
        best = std::min(best, seconds(Clock::now() - t0));
    }
    return best;
}

// Each case runs on the same cached bars, directly and through the wrapper, and the best time of
// each side is kept.
void printOverheadTable()
{
    const int n = 1000000;
    const auto bars = cachedBars(n);
    std::printf("\nWrapper over direct TA-Lib calls, %d bars (best of 25, interleaved)\n", n);
    std::printf("%-8s %12s %12s %10s\n", "function", "direct ms", "wrapper ms", "overhead");
    for (const Case &c : overheadCases()) {
        // Three buffers serve the case with the most outputs, MACD. They are allocated before the
        // timing, so the direct side pays for no output allocation.
        std::vector<std::vector<double>> out(3, std::vector<double>(size_t(n)));
        Wrapped w = wrap(QString::fromLatin1(c.name), c.options);
        // Both sets of output buffers sized once, as in a pane.
        for (int warm = 0; warm < 2; ++warm) {
            registerInputs(*w.function, *bars);
            w.function->exec();
        }
        double direct = 1e30, wrapper = 1e30;
        // Each round times one direct and one wrapped run, so a slow spell of the machine falls on
        // both sides. The minimum is kept here, which is why bestOf gets a single repetition.
        for (int r = 0; r < 25; ++r) {
            direct = std::min(direct, bestOf(1, [&] { c.direct(*bars, out); }));
            wrapper = std::min(wrapper, bestOf(1, [&] {
                                   // Registering the inputs is timed too, since a caller has to do
                                   // it for each new set of bars and the direct call takes its
                                   // inputs as arguments.
                                   registerInputs(*w.function, *bars);
                                   w.function->exec();
                               }));
        }
        // 1.05 ms against 1.00 ms prints 5.0 %. The figure can be negative when the wrapper's best
        // run happens to beat the direct one.
        std::printf("%-8s %12.3f %12.3f %9.1f%%\n", c.name, direct * 1e3, wrapper * 1e3,
                    (wrapper / direct - 1) * 100);
    }
}

// ---- every catalogue function ----

void printCatalogueTable()
{
    QStringList names;
    TALib catalogue;
    // The handler owns each info it receives, so it copies the name and deletes the object. The
    // names are read as soon as enumFunctions() returns, so the signals must be emitted within
    // that call.
    QObject::connect(&catalogue, &TALib::funcEnumerated, [&names](TAFuncInfo *info) {
        names << info->name();
        delete info;
    });
    catalogue.enumFunctions();

    std::printf("\nEvery catalogue function with its defaults through the wrapper (best of 5)\n");
    std::printf("%-20s %10s %10s %12s\n", "function", "10k ms", "100k ms", "direct ms");
    int over = 0;
    double worst = 0;
    QString worstName;
    for (const QString &name : qAsConst(names)) {
        // The first element is for 10,000 bars and the second for 100,000; k steps through them in
        // the order of the loop below.
        double ms[2] = {0, 0};
        int k = 0;
        for (int n : {10000, 100000}) {
            const auto bars = cachedBars(n);
            Wrapped w = wrap(name);
            registerInputs(*w.function, *bars);
            // One run outside the timing, so that first-time allocation of the outputs is not
            // measured.
            w.function->exec();
            ms[k++] = 1e3 * bestOf(5, [&] {
                          registerInputs(*w.function, *bars);
                          w.function->exec();
                      });
        }
        QString direct;
        // Only functions that take 20 ms or more at 100,000 bars are run directly too, to show
        // whether the time is TA-Lib's own. For the others the column stays blank.
        if (ms[1] >= 20.0) {
            ++over;
            // The same function through TA-Lib's own call, no wrapper in between.
            const auto bars = cachedBars(100000);
            const TA_FuncHandle *handle = nullptr;
            TA_GetFuncHandle(name.toLatin1().constData(), &handle);
            // A new parameter holder starts with TA-Lib's default options. None are set here,
            // which matches wrap(name) without options.
            TA_ParamHolder *params = nullptr;
            TA_ParamHolderAlloc(handle, &params);
            // Used only for the number and types of inputs and outputs; the timed call does not go
            // through it.
            Wrapped w = wrap(name);
            // Each output gets a buffer of both types, so the output number indexes either list.
            // The loop below binds the one that fits the output's type.
            std::vector<std::vector<double>> real(size_t(w.info->outputCount()), std::vector<double>(100000));
            std::vector<std::vector<int>> integer(size_t(w.info->outputCount()), std::vector<int>(100000));
            for (int i = 0; i < w.info->inputCount(); ++i) {
                // The holder keeps only the pointers, so bars and the output buffers must stay
                // alive and in place until the last TA_CallFunc.
                if (w.info->inputParamInfo(i).type() == TA_Input_Price)
                    TA_SetInputParamPricePtr(params, unsigned(i), bars->open.constData(), bars->high.constData(),
                                             bars->low.constData(), bars->close.constData(),
                                             bars->volume.constData(), bars->openInterest.constData());
                else
                    TA_SetInputParamRealPtr(params, unsigned(i), bars->close.constData());
            }
            for (int i = 0; i < w.info->outputCount(); ++i) {
                if (w.info->outputParamInfo(i).type() == TA_Output_Integer)
                    TA_SetOutputParamIntegerPtr(params, unsigned(i), integer[size_t(i)].data());
                else
                    TA_SetOutputParamRealPtr(params, unsigned(i), real[size_t(i)].data());
            }
            const double d = 1e3 * bestOf(5, [&] {
                                 int b = 0, c = 0;
                                 // The range is inclusive: 0 to 99999 covers all 100,000 bars.
                                 TA_CallFunc(params, 0, 99999, &b, &c);
                             });
            TA_ParamHolderFree(params);
            direct = QString::number(d, 'f', 3);
        }
        if (ms[1] > worst) {
            worst = ms[1];
            worstName = name;
        }
        std::printf("%-20s %10.3f %10.3f %12s%s\n", qPrintable(name), ms[0], ms[1], qPrintable(direct),
                    ms[1] >= 20.0 ? "  over 20 ms" : "");
    }
    std::printf("%d functions; slowest at 100k bars: %s %.3f ms; %d at or over 20 ms\n", names.size(),
                qPrintable(worstName), worst, over);
}

// ---- ticks into a chart with ten TA-Lib studies ----

struct Study
{
    const char *function;
    // Keys are the option's position as text, so {"0", 200} sets the first option of SMA to 200.
    // An empty set leaves the defaults.
    hvta::IndicatorParameters parameters;
};

// The mix covers studies with one and several outputs, overlays on the price pane, panes of their
// own and a candle pattern.
const std::vector<Study> &tenStudies()
{
    static const std::vector<Study> studies = {
        {"SMA", {{"0", 200}}}, {"EMA", {}},   {"RSI", {}},  {"MACD", {}},  {"STOCH", {}},
        {"BBANDS", {{"0", 20}}}, {"CCI", {}}, {"ATR", {}},  {"WILLR", {}}, {"CDLENGULFING", {}},
    };
    return studies;
}

// The chart of the chart window: a price pane, the pane studies under it and the overlays on it.
struct Chart
{
    explicit Chart(int n, bool shown)
    {
        // 900 for the price pane and 6 panes of 150 make 1800. The same numbers are the stretch
        // factors in the layout, so each pane gets about its intended height.
        window.resize(1600, 900 + 6 * 150);
        auto *layout = new QVBoxLayout(&window);
        price = new CandlePlot;
        layout->addWidget(price, 900);
        // The chart works on its own copy, so ticks do not change the cached bars that other runs
        // use.
        bars = QSharedPointer<TACandles>::create(*cachedBars(n));
        price->setSamples(bars);
        for (const Study &s : tenStudies()) {
            auto *attributes = new hvta::IndicatorAttributes;
            attributes->setParameters(s.parameters);
            auto *study = new TaLibIndicatorPlot(QString::fromLatin1(s.function), attributes, &window);
            study->setCandles(bars);
            study->setSamples(bars);
            if (study->drawsOnPricePane()) {
                // An overlay draws through the price pane, so its own widget is hidden and stays
                // out of the layout. The signal is connected before updateAll() below, so plot
                // items added there reach the price pane.
                study->hide();
                price->addOverlayIndicator(study);
                QObject::connect(study, &IndicatorPlot::indicatorPlotItemAdded, price, &QTAChartPlot::addPlotItem);
            } else {
                layout->addWidget(study, 150);
            }
            study->updateAll();
            studies.append(study);
        }
        if (shown)
            window.show();
        price->setBarWidth(11);
        price->scrollToEnd();
        // Handles the pending layout and paint events now, so they do not fall into the first
        // timed update.
        QApplication::processEvents();
    }

    // The chart window hands over a fresh copy whose columns share all but the last bar.
    void nextTick(double delta)
    {
        auto next = QSharedPointer<TACandles>::create(*bars);
        next->close.last() += delta;
        // Keeps the close within the bar's high and low. Callers flip delta before each tick,
        // starting downwards: a close of 1.2000 goes to 1.1999 and back, so the bar widens at most
        // once, by 0.0001 at the low.
        next->high.last() = std::max(next->high.last(), next->close.last());
        next->low.last() = std::min(next->low.last(), next->close.last());
        next->volume.last() += 1;
        bars = next;
    }

    // All studies get the new bars before the first one updates, so none computes on the new bars
    // while another still holds the old ones.
    void apply(bool tick)
    {
        price->setSamples(bars);
        for (TaLibIndicatorPlot *s : qAsConst(studies)) {
            s->setCandles(bars);
            s->setSamples(bars);
        }
        for (TaLibIndicatorPlot *s : qAsConst(studies))
            s->update(tick);
    }

    QWidget window;
    CandlePlot *price;
    QSharedPointer<TACandles> bars;
    QList<TaLibIndicatorPlot *> studies;
};

// range(0): 1 a tick (the tail where the look-back allows), 0 the full recomputation;
// range(1): 1 with the repaint of every pane.
void BM_TenStudiesTick(benchmark::State &state)
{
    const bool tick = state.range(0) != 0;
    const bool paint = state.range(1) != 0;
    Chart chart(100000, paint);
    double delta = 0.0001;
    for (auto _ : state) {
        // Making the next bars is the caller's work, so it is kept out of the timing. What remains
        // is handing them over, updating the studies and, if asked, repainting.
        state.PauseTiming();
        delta = -delta;
        chart.nextTick(delta);
        state.ResumeTiming();
        chart.apply(tick);
        if (paint) {
            chart.price->replot();
            // Overlays are painted with the price pane, so only studies with a pane of their own
            // are repainted here.
            for (TaLibIndicatorPlot *s : qAsConst(chart.studies))
                if (!s->drawsOnPricePane())
                    s->replot();
        }
    }
    // Counts the studies whose last update took the short path, each adding 0 or 1. It reflects
    // the final iteration only.
    int tails = 0;
    for (TaLibIndicatorPlot *s : qAsConst(chart.studies))
        tails += s->lastUpdateRecomputedTail();
    state.SetLabel(QStringLiteral("%1 of 10 studies recompute the last bar only").arg(tails).toStdString());
}

void printTickTable()
{
    Chart chart(100000, true);
    std::printf("\nA tick into a chart with 10 TA-Lib studies over 100,000 bars (best of 30, painting excluded)\n");
    std::printf("  update: the study's update(true) on a tick and update(false), with its pane's refresh\n");
    std::printf("  TA-Lib: the run alone, the last bar (where the look-back allows) and all bars\n");
    std::printf("%-22s %11s %11s %11s %11s  %s\n", "study", "tick us", "full us", "TA-Lib tick", "TA-Lib full",
                "a tick recomputes");
    double totals[4] = {0, 0, 0, 0};
    double delta = 0.0001;
    // Only run() is timed. prepare() comes before every run, so each repetition works on fresh
    // input. The result is in microseconds.
    auto best = [](const std::function<void()> &prepare, const std::function<void()> &run) {
        double t = 1e30;
        for (int r = 0; r < 30; ++r) {
            prepare();
            const auto t0 = Clock::now();
            run();
            t = std::min(t, seconds(Clock::now() - t0));
        }
        return t * 1e6;
    };
    for (TaLibIndicatorPlot *s : qAsConst(chart.studies)) {
        // Only the study being measured gets the new bars; the price pane and the other studies
        // keep theirs, so their cost stays out.
        auto nextTick = [&] {
            delta = -delta;
            chart.nextTick(delta);
            s->setCandles(chart.bars);
            s->setSamples(chart.bars);
        };
        const double full = best(nextTick, [&] { s->update(false); });
        const double tick = best(nextTick, [&] { s->update(true); });
        // The flag describes the latest update, so it must be read after the update(true) runs and
        // before another update of this study.
        const bool tail = s->lastUpdateRecomputedTail();
        TAFunction *f = s->function();
        const int last = chart.bars->size() - 1;
        // Inputs are registered in the untimed step, so this is the computation alone, unlike in
        // the overhead table.
        const double runFull = best([&] { registerInputs(*f, *chart.bars); }, [&] { f->exec(); });
        // execTail(last) is run only where the tick took the short path. Otherwise a tick computes
        // all bars, and the full time stands for it.
        const double runTick = tail ? best([&] { registerInputs(*f, *chart.bars); }, [&] { f->execTail(last); })
                                    : runFull;
        // The order must match the column headings, because totals adds up by position.
        const double row[4] = {tick, full, runTick, runFull};
        for (int i = 0; i < 4; ++i)
            totals[i] += row[i];
        std::printf("%-22s %11.1f %11.1f %11.1f %11.1f  %s\n", qPrintable(s->title()), tick, full, runTick, runFull,
                    tail ? "the last bar" : "all bars (recursive or cumulative)");
    }
    std::printf("%-22s %11.1f %11.1f %11.1f %11.1f\n", "all ten", totals[0], totals[1], totals[2], totals[3]);
}

} // namespace

// Two values for each argument give four runs: tick or full, with and without painting.
BENCHMARK(BM_TenStudiesTick)->ArgsProduct({{1, 0}, {0, 1}})->ArgNames({"tick", "paint"})->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    // Must be set before QApplication is built, which picks the platform then. A value already in
    // the environment is kept, so the benchmark can also run on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication takes its own options out of argc and argv first, and Google Benchmark then
    // parses the rest. The application must exist before any Chart creates widgets.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The tables are not registered benchmarks, so a benchmark filter does not leave them out.
    printOverheadTable();
    printCatalogueTable();
    printTickTable();
    return 0;
}

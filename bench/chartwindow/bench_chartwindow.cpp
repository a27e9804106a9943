// The chart document under live data: a tick through the whole chart, many charts at once,
// scrolling with several panes, and chart files.
// Run from a Release build: QT_QPA_PLATFORM=offscreen bench_chartwindow

#include "chart/IchimokuStudy.h"
#include "chart/IndicatorPlot.h"
#include "chart/MacdPlot.h"
#include "chart/MovingAveragePlot.h"
#include "chart/PlotCanvas.h"
#include "chart/RelativeStrengthIndexPlot.h"
#include "chart/StochasticOscillatorPlot.h"
#include "chart/VolumeIndicator.h"
#include "chart/drawings/DrawingFactory.h"
#include "chart/drawings/DrawingType.h"
#include "chartwindow/AtomicSettingsFile.h"
#include "chartwindow/ChartFile.h"
#include "chartwindow/ChartServices.h"
#include "chartwindow/ChartStudyFactory.h"
#include "chartwindow/ChartStudyReader.h"
#include "chartwindow/QTAChartChart.h"
#include "marketdata/IPriceHistoryHandler.h"
#include "marketdata/PriceHistoryMediator.h"
#include "studies/IndicatorAttributes.h"
#include "studies/TaLibIndicatorPlot.h"

#include <QApplication>
#include <QDateTime>
#include <QSettings>
#include <QTemporaryDir>
#include <qwt_plot_item.h>
#include <qwt_scale_div.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <string>
#include <time.h>
#include <memory>
#include <random>

namespace {

using Clock = std::chrono::steady_clock;

// A data feed that answers history at once from a prepared series and sends the ticks it is given.
class BenchFeed : public hvdata::IPriceHistoryHandler
{
public:
    QSharedPointer<TACandles> history;

    bool isIntervalTypeSupported(int) const override { return true; }
    bool isTimeframeSupported(int) const override { return true; }
    QList<hvdata::marketdata::QuoteSnapshot> quotes(const QStringList &, qint64) const override { return {}; }
    QList<hvdata::marketdata::SymbolInfo> symbolInfos(const QStringList &) const override { return {}; }
    bool symbolInfo(const QString &, hvdata::marketdata::SymbolPrecision &out) const override
    {
        out = hvdata::marketdata::SymbolPrecision{0.0001, 0.00001};
        return true;
    }
    bool newBarOpensAtPreviousClose() const override { return false; }
    QString requestHistory(const QString &, const QString &, const QDateTime &, const QDateTime &to, int, bool,
                           QuotationSide, int = 0) override
    {
        const QString id = QStringLiteral("R%1").arg(++m_lastId);
        // The first page is the whole series; older pages are empty (the end of history).
        auto page = to.isValid() ? QSharedPointer<TACandles>::create() : history;
        QMetaObject::invokeMethod(
            this, [this, id, page] { emit requestFinished(id, page, QString(), 0, 0); }, Qt::QueuedConnection);
        return id;
    }
    void cancelRequest(const QString &) override {}
    hvdata::session::ChartSessionState chartSessionState() const override { return hvdata::session::ChartConnected; }
    void subscribeSymbol(const QString &) override {}
    void unsubscribeSymbol(const QString &) override {}

    void price(const QString &symbol, double bid, qint64 time)
    {
        hvdata::marketdata::PriceUpdate p;
        p.symbol = symbol;
        p.bid = bid;
        p.ask = bid + 0.0002;
        p.volume = 1;
        p.time = time;
        emit priceUpdated(this, p);
    }

private:
    int m_lastId = 0;
};

// Counts the replots of its pane (each replot lays out the axes once) and the repaints of the
// pane's canvas that drew the items afresh.
class ReplotProbe : public QwtPlotItem
{
public:
    ReplotProbe() { setItemInterest(QwtPlotItem::ScaleInterest, true); }
    int rtti() const override { return 0x7fff; }
    void updateScaleDiv(const QwtScaleDiv &, const QwtScaleDiv &) override { ++replots; }
    void draw(QPainter *, const QwtScaleMap &, const QwtScaleMap &, const QRectF &) const override { ++paints; }
    QRectF boundingRect() const override { return QRectF(1.0, 1.0, -2.0, -2.0); }
    int replots = 0;
    mutable int paints = 0;
};

// Minute bars ending now (so ticks of now fall into the last bar's period or the next).
QSharedPointer<TACandles> minuteBars(int n, qint64 lastStart)
{
    auto bars = QSharedPointer<TACandles>::create();
    std::mt19937 rng(7);
    std::normal_distribution<double> step(0, 0.0002);
    double price = 1.1;
    bars->reserve(n);
    for (int i = n - 1; i >= 0; --i) {
        const double o = price, c = o + step(rng);
        bars->append(TACandle(o, std::max(o, c) + 0.0001, std::min(o, c) - 0.0001, c, 100, 0,
                              double(lastStart - qint64(i) * 60000)));
        price = c;
    }
    return bars;
}

// The newest bar's minute: a Wednesday, so no tick falls into the weekend break.
qint64 currentMinute()
{
    return QDateTime(QDate(2024, 3, 6), QTime(10, 0), Qt::UTC).toMSecsSinceEpoch();
}

// A TA-Lib study with its first option (the period) set.
TaLibIndicatorPlot *taLib(const QString &function, int period)
{
    auto *attributes = new hvta::IndicatorAttributes;
    attributes->setParameters({{QStringLiteral("0"), period}});
    return new TaLibIndicatorPlot(function, attributes);
}

struct ChartBench
{
    BenchFeed feed;
    hvdata::marketdata::PriceHistoryMediator mediator;
    ChartServices services;
    std::vector<std::unique_ptr<QTAChartChart>> charts;
    std::vector<ReplotProbe *> probes;
    std::vector<QwtPlot *> probedPanes;

    explicit ChartBench(int bars)
    {
        feed.history = minuteBars(bars, currentMinute());
        mediator.registerHandler(&feed, QStringLiteral("Haverlund"));
        mediator.setDefaultDataFeed(QStringLiteral("Haverlund"));
        services.mediator = &mediator;
        services.intervals = QStringList{QStringLiteral("m1"), QStringLiteral("m5")};
        services.colorScheme = [] { return ColorScheme(0); };
    }

    QTAChartChart *addChart(const QString &symbol, QSize size, bool studies)
    {
        charts.emplace_back(new QTAChartChart(services));
        QTAChartChart *chart = charts.back().get();
        chart->setSymbol(symbol);
        chart->setInterval(QStringLiteral("m1"));
        chart->setDataFeed(QStringLiteral("Haverlund"));
        chart->resize(size);
        chart->show();
        while (chart->candles()->size() == 0)
            QApplication::processEvents();
        if (studies) {
            // SMA(20), EMA(50) and Bollinger bands over the prices; RSI and MACD in panes.
            chart->addOverlayIndicator(taLib(QStringLiteral("SMA"), 20));
            chart->addOverlayIndicator(taLib(QStringLiteral("EMA"), 50));
            chart->addOverlayIndicator(taLib(QStringLiteral("BBANDS"), 20));
            chart->addIndicator(taLib(QStringLiteral("RSI"), 14));
            chart->addIndicator(taLib(QStringLiteral("MACD"), 12));
        }
        QApplication::processEvents();
        QApplication::processEvents();
        return chart;
    }

    void probe(QTAChartChart *chart)
    {
        auto attach = [this](QwtPlot *pane) {
            auto *p = new ReplotProbe;
            p->attach(pane);
            probes.push_back(p);
            probedPanes.push_back(pane);
        };
        attach(chart->pricePane());
        for (IndicatorPlot *pane : chart->indicatorPanes())
            attach(pane);
    }

    void resetProbes()
    {
        for (ReplotProbe *p : probes) {
            p->replots = 0;
            p->paints = 0;
        }
    }

    // The panes whose last replot redrew only a strip of the canvas.
    int tailReplots() const
    {
        int n = 0;
        for (QwtPlot *pane : probedPanes)
            if (auto *canvas = qobject_cast<PlotCanvas *>(pane->canvas()))
                n += canvas->lastDamage().width() < canvas->contentsRect().width() ? 1 : 0;
        return n;
    }

    int fewestPaints() const
    {
        int paints = 1 << 30;
        for (const ReplotProbe *p : probes)
            paints = std::min(paints, p->paints);
        return paints;
    }

    // The most replots and paints any one pane had.
    std::pair<int, int> worstProbe() const
    {
        int replots = 0, paints = 0;
        for (const ReplotProbe *p : probes) {
            replots = std::max(replots, p->replots);
            paints = std::max(paints, p->paints);
        }
        return {replots, paints};
    }
};

void percentiles(benchmark::State &state, std::vector<double> ms, const std::string &prefix = std::string())
{
    if (ms.empty())
        return;
    std::sort(ms.begin(), ms.end());
    state.counters[prefix + "p50_ms"] = ms[ms.size() / 2];
    state.counters[prefix + "p99_ms"] = ms[std::min(ms.size() - 1, size_t(double(ms.size()) * 0.99))];
    state.counters[prefix + "max_ms"] = ms.back();
}

// CPU time of this thread in ms: on a busy machine the wall time also counts the waits for a core.
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

// A live price into one chart with three TA-Lib overlays and two TA-Lib panes: from the feed's
// signal through the stream, the chart, every study, to the repaint of every pane.
void BM_ChartTick(benchmark::State &state)
{
    ChartBench bench(int(state.range(0)));
    QTAChartChart *chart = bench.addChart(QStringLiteral("EUR/USD"), QSize(1600, 1000), true);
    bench.probe(chart);
    const qint64 minute = currentMinute();
    std::vector<double> ms, cpuMs;
    double bid = 1.1;
    int ticks = 0, exactlyOnce = 0, worstReplots = 0, tails = 0;
    for (auto _ : state) {
        bench.resetProbes();
        bid += (ticks++ % 2) ? 0.0001 : -0.0001;
        const auto start = Clock::now();
        const double cpuStart = threadCpuMs();
        bench.feed.price(QStringLiteral("EUR/USD"), bid, minute + 1000 + ticks % 50000);
        QApplication::processEvents();
        cpuMs.push_back(threadCpuMs() - cpuStart);
        const double elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        ms.push_back(elapsed);
        state.SetIterationTime(elapsed / 1000.0);
        int fewest = 1 << 30, most = 0;
        for (const ReplotProbe *p : bench.probes) {
            fewest = std::min({fewest, p->replots, p->paints});
            most = std::max({most, p->replots, p->paints});
        }
        exactlyOnce += (fewest == 1 && most == 1) ? 1 : 0;
        worstReplots = std::max(worstReplots, most);
        tails += bench.tailReplots();
    }
    percentiles(state, ms);
    percentiles(state, cpuMs, "cpu_");
    // Every pane replots and repaints once a tick; a tick that widens the price axis labels
    // lays the pane out again (Qwt's rescaler and label count), which replots it once more.
    state.counters["ticks_one_replot_per_pane_pct"] = 100.0 * exactlyOnce / std::max(1, ticks);
    state.counters["most_replots_of_a_pane"] = worstReplots;
    // Pane replots that redrew only the newest bars' strip of the canvas.
    state.counters["strip_redraw_pct"] = 100.0 * tails / std::max<size_t>(1, size_t(ticks) * bench.probedPanes.size());
}

// 20 charts, each with its studies, each getting 20 ticks a second: the share of one core
// that one second of such ticks takes.
void BM_TwentyCharts(benchmark::State &state)
{
    ChartBench bench(int(state.range(0)));
    QStringList symbols;
    for (int i = 0; i < 20; ++i) {
        symbols << QStringLiteral("S%1/USD").arg(i, 2, 10, QLatin1Char('0'));
        bench.addChart(symbols.last(), QSize(640, 400), true);
    }
    const qint64 minute = currentMinute();
    double bid = 1.1;
    int ticks = 0;
    double least = 1e9, total = 0;
    int seconds_run = 0;
    for (auto _ : state) {
        const std::clock_t cpu = std::clock();
        // One second: 20 rounds of one tick per chart, the event loop turning in between.
        for (int round = 0; round < 20; ++round) {
            bid += (ticks++ % 2) ? 0.0001 : -0.0001;
            for (const QString &symbol : qAsConst(symbols))
                bench.feed.price(symbol, bid, minute + 1000 + ticks % 50000);
            QApplication::processEvents();
        }
        const double seconds = double(std::clock() - cpu) / CLOCKS_PER_SEC;
        state.SetIterationTime(seconds);
        least = std::min(least, seconds);
        total += seconds;
        ++seconds_run;
    }
    // The least busy second: the machine's other load only ever adds to it.
    state.counters["core_percent_min"] = least * 100.0;
    state.counters["core_percent_mean"] = seconds_run ? total / seconds_run * 100.0 : 0.0;
}

// Scrolling the view one bar at a time with four study panes: every pane follows, and each
// replots once a step.
void BM_Scroll(benchmark::State &state)
{
    ChartBench bench(int(state.range(0)));
    QTAChartChart *chart = bench.addChart(QStringLiteral("EUR/USD"), QSize(1600, 1000), false);
    for (IndicatorPlot *pane : {static_cast<IndicatorPlot *>(new MacdPlot), static_cast<IndicatorPlot *>(new RelativeStrengthIndexPlot),
                                static_cast<IndicatorPlot *>(new StochasticOscillatorPlot), static_cast<IndicatorPlot *>(new VolumeIndicator)})
        chart->addIndicator(pane);
    QApplication::processEvents();
    bench.probe(chart);
    chart->pricePane()->setEnsureLastVisible(false);
    std::vector<double> ms;
    int worstReplots = 0, worstPaints = 0, steps = 0, exactlyOnce = 0;
    for (auto _ : state) {
        const QwtScaleDiv div = chart->pricePane()->axisScaleDiv(QwtPlot::xBottom);
        double lower = div.lowerBound();
        const double width = div.upperBound() - lower;
        for (int step = 0; step < 200; ++step) {
            bench.resetProbes();
            lower -= 1;
            const auto start = Clock::now();
            chart->pricePane()->setAxisScale(QwtPlot::xBottom, lower, lower + width);
            QApplication::processEvents();
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            const auto worst = bench.worstProbe();
            worstReplots = std::max(worstReplots, worst.first);
            worstPaints = std::max(worstPaints, worst.second);
            ++steps;
            exactlyOnce += (worst.second == 1 && bench.fewestPaints() == 1) ? 1 : 0;
        }
        chart->scrollToEnd();
        QApplication::processEvents();
    }
    percentiles(state, ms);
    // Study panes are laid out when the price pane's scale reaches them and again by their
    // queued refresh, which paints them: the share of steps that painted every pane once.
    state.counters["steps_one_paint_per_pane_pct"] = 100.0 * exactlyOnce / std::max(1, steps);
    state.counters["replots_per_pane"] = worstReplots;
    state.counters["paints_per_pane"] = worstPaints;
}

// Writing a chart file with ten studies and 500 drawings of every kind, and reading it into a
// new chart.
void BM_ChartFile(benchmark::State &state)
{
    ChartBench bench(2000);
    QTAChartChart *chart = bench.addChart(QStringLiteral("EUR/USD"), QSize(1200, 800), false);
    for (int i = 0; i < 5; ++i) {
        chart->addOverlayIndicator(new MovingAveragePlot);
        chart->addIndicator(new MacdPlot);
    }
    QApplication::processEvents();
    DrawingFactory *drawings = DrawingFactory::of(chart->pricePane());
    for (int i = 0; i < 500; ++i) {
        const int type = i % drawingobjects::DrawingTypeCount;
        QVariantMap points;
        for (int p = 0; p < 6; ++p)
            points.insert(QStringLiteral("p%1").arg(p + 1), QPointF(1000 + (i % 700) + 3 * p, 1.1 + 0.0002 * ((i + p) % 9)));
        QwtPlotItem *item = drawings->createDrawing({{QStringLiteral("drawingTool"), type},
                                                    {QStringLiteral("pen"), QPen(Qt::red, 1)},
                                                    {QStringLiteral("points"), points},
                                                    {QStringLiteral("text"), QStringLiteral("t")}});
        if (item)
            chart->pricePane()->addDrawing(item);
    }
    QTemporaryDir dir;
    ChartStudyFactory factory;
    const QString path = ChartFile::workspaceFileName(dir.path(), QStringLiteral("001"), chart->symbol(), chart->interval());
    for (auto _ : state) {
        const auto start = Clock::now();
        ChartFile::writeToWorkspace(chart, dir.path(), QStringLiteral("001"));
        QTAChartChart copy(bench.services);
        copy.setSymbol(QStringLiteral("EUR/USD"));
        copy.setInterval(QStringLiteral("m1"));
        copy.setDataFeed(QStringLiteral("Haverlund"));
        QSettings settings(path, QSettings::IniFormat);
        ChartStudyReader::readChartFile(settings, &copy, factory);
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(elapsed);
        if (copy.indicatorPanes().size() != 5 || copy.overlayIndicators().size() != 5
            || copy.pricePane()->drawings().size() != chart->pricePane()->drawings().size())
            state.SkipWithError("the studies or drawings did not come back");
    }
}

// Putting a settings file in place whole: writing it beside the old one, checking that every
// key line is there (a disk that filled leaves it cut short without an error) and replacing the
// old one.
void fillSettings(QSettings *settings, int keys)
{
    for (int i = 0; i < keys; ++i)
        settings->setValue(QStringLiteral("group%1/key%2").arg(i / 20).arg(i), QStringLiteral("value %1 of a chart").arg(i));
}

void BM_SettingsFileCommit(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("001eurusd-m1.chart"));
    for (auto _ : state) {
        AtomicSettingsFile file(path);
        fillSettings(file.settings(), int(state.range(0)));
        const auto start = Clock::now();
        if (!file.commit())
            state.SkipWithError("the file was not written");
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}

} // namespace

BENCHMARK(BM_ChartTick)->Arg(10000)->Arg(50000)->UseManualTime()->Iterations(400)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwentyCharts)->Arg(10000)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Scroll)->Arg(10000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChartFile)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SettingsFileCommit)->Arg(100)->Arg(5000)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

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

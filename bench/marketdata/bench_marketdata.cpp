// Speed of the market-data hot paths: parsing broker answers, resampling, merging pages
// and live ticks through a chart's candle stream. Every benchmark reports rows per second.

#include "marketdata/CandleParsing.h"
#include "marketdata/CandlePeriods.h"
#include "marketdata/CandleResampling.h"
#include "marketdata/CandleStream.h"
#include "marketdata/IPriceHistoryHandler.h"
#include "marketdata/PriceHistoryMediator.h"
#include "marketdata/TACandles.h"

#include "platform/brokerconnect/IBCResponseReaders.h"

#include <benchmark/benchmark.h>

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

using namespace haverlund::brokerconnect;

namespace {

// Monday 6 January 2020, 00:00 UTC.
constexpr qint64 kStart = 1578268800000LL;

// Builds the input for the benchmarks here: an additive walk in which each bar opens at the close
// of the bar before and reaches 0.0002 beyond its body on both sides. The rows are evenly spaced
// with no gap, weekends included, so a row's time follows from its index alone.
QSharedPointer<TACandles> series(int rows, qint64 step, qint64 start = kStart)
{
    // The fixed seed gives the same moves on every call, so two series of equal length have equal
    // prices whatever their start and step. Timings of different runs then cover the same data.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> move(-0.0005, 0.0005);
    auto c = QSharedPointer<TACandles>::create();
    c->reserve(rows);
    double price = 1.1;
    for (int i = 0; i < rows; ++i) {
        const double o = price;
        price += move(rng);
        c->append(TACandle(o, std::max(o, price) + 0.0002, std::min(o, price) - 0.0002, price, 10, 0,
                           double(start + qint64(i) * step)));
    }
    return c;
}

// An in-memory snapshot answer.
class BenchReader : public brokerconnect::TThreadSafeAddRefImpl<IBCMarketDataSnapshotResponseReader>
{
public:
    // The rows are built once here, a minute apart, so a timed parse only reads memory through the
    // virtual getters. The flag changes what isBar() answers and nothing in the data.
    BenchReader(int rows, bool bars) : m_bars(bars)
    {
        const auto s = series(rows, 60000);
        m_data = *s;
    }
    bool isBar() override { return m_bars; }
    int size() override { return m_data.size(); }
    // The times are kept in milliseconds and turned into a DATE at each call, so this conversion
    // is part of every parse measurement that asks for dates.
    DATE getDate(int i) override { return msToOleDate(qint64(m_data.timestamp[i])); }
    double getBidOpen(int i) override { return m_data.open[i]; }
    double getBidHigh(int i) override { return m_data.high[i]; }
    double getBidLow(int i) override { return m_data.low[i]; }
    double getBidClose(int i) override { return m_data.close[i]; }
    // The ask side is the bid side plus a constant 0.0002, computed on demand, so the two sides
    // never cross and no second set of columns is held.
    double getAskOpen(int i) override { return m_data.open[i] + 0.0002; }
    double getAskHigh(int i) override { return m_data.high[i] + 0.0002; }
    double getAskLow(int i) override { return m_data.low[i] + 0.0002; }
    double getAskClose(int i) override { return m_data.close[i] + 0.0002; }
    int getVolume(int i) override { return int(m_data.volume[i]); }
    double getBid(int i) override { return m_data.close[i]; }
    double getAsk(int i) override { return m_data.close[i] + 0.0002; }
    // Needs at least one row, because last() on an empty vector is not allowed. The smallest count
    // registered below is 299.
    DATE getLastBarTime() override { return msToOleDate(qint64(m_data.timestamp.last())); }
    int getLastBarVolume() override { return 3; }

private:
    bool m_bars;
    TACandles m_data;
};

// Call this after the timing loop, when state.iterations() holds the number of passes run. Ten
// passes over 300 rows count as 3,000 rows, which kIsRate divides by the measured time.
void rowsPerSecond(benchmark::State &state, qint64 rows)
{
    state.SetItemsProcessed(state.iterations() * rows);
    state.counters["rows/s"] = benchmark::Counter(double(state.iterations() * rows), benchmark::Counter::kIsRate);
}

// The reader is made before the loop, so generating the rows is not timed. Each result is a
// temporary that dies at the end of its statement, so freeing it belongs to the measured pass.
void BM_ParseBars(benchmark::State &state)
{
    const int rows = int(state.range(0));
    BCPtr<BenchReader> reader(new BenchReader(rows, true));
    for (auto _ : state)
        benchmark::DoNotOptimize(candlesFromReader(reader, 2));
    rowsPerSecond(state, rows);
}
BENCHMARK(BM_ParseBars)->Arg(299)->Arg(300)->Arg(7200)->Arg(50400)->Arg(219300)->Unit(benchmark::kMicrosecond);

// The same parse while the previous answer is still held, as a chart holds its bars while the
// next page arrives. BM_ParseBars drops each answer at once: from about 2,300 rows its seven
// columns pass the allocator's trim threshold, so every free gives the pages back to the
// kernel (a TLB flush) and the next parse faults them in again; that, not the parsing, is the
// drop between 300 and 7,200 rows there.
void BM_ParseBarsHeld(benchmark::State &state)
{
    const int rows = int(state.range(0));
    BCPtr<BenchReader> reader(new BenchReader(rows, true));
    QSharedPointer<TACandles> held;
    for (auto _ : state) {
        QSharedPointer<TACandles> next = candlesFromReader(reader, 2);
        benchmark::DoNotOptimize(next);
        // After the swap, next owns the answer of the pass before and frees it at the end of the
        // loop body. Two answers therefore exist at that moment, except in the first pass, where
        // held was still null.
        held.swap(next);
    }
    rowsPerSecond(state, rows);
}
BENCHMARK(BM_ParseBarsHeld)->Arg(300)->Arg(7200)->Arg(50400)->Unit(benchmark::kMicrosecond);

// Uses the same rows as the bar benchmarks, but the reader says it holds no bars, and its bid and
// ask are the close and the close plus 0.0002.
void BM_ParseTicks(benchmark::State &state)
{
    const int rows = int(state.range(0));
    BCPtr<BenchReader> reader(new BenchReader(rows, false));
    for (auto _ : state)
        benchmark::DoNotOptimize(ticksFromReader(reader, 0));
    rowsPerSecond(state, rows);
}
BENCHMARK(BM_ParseTicks)->Arg(300)->Arg(219300)->Unit(benchmark::kMicrosecond);

// Shared body of the resampling benchmarks. The series and the resolution string are made once
// outside the loop, and every pass reads the same input. The rate counts input rows, while the
// "bars" counter gives the output size of the last pass, which helps to tell a change in speed
// from a change in result.
void resample(benchmark::State &state, qint64 step, int rows, const char *code, bool weekends, bool ticks)
{
    const auto in = series(rows, step);
    const QString resolution = QString::fromLatin1(code);
    int out = 0;
    for (auto _ : state) {
        const auto r = ticks ? resampleTicks(in, resolution, weekends) : resampleCandles(in, resolution, weekends);
        out = r->size();
        benchmark::DoNotOptimize(r);
    }
    state.counters["bars"] = out;
    rowsPerSecond(state, rows);
}

// One million minutes are about 694 days. The series starts on a five-minute boundary and has no
// gaps, so it covers 200,000 five-minute spans.
void BM_Resample_m1_m5(benchmark::State &s) { resample(s, 60000, 1000000, "m5", true, false); }
void BM_Resample_m1_m5_NoWeekends(benchmark::State &s) { resample(s, 60000, 1000000, "m5", false, false); }
void BM_Resample_m1_H1(benchmark::State &s) { resample(s, 60000, 1000000, "H1", true, false); }
void BM_Resample_m1_H1_NoWeekends(benchmark::State &s) { resample(s, 60000, 1000000, "H1", false, false); }
// 100,000 hourly rows span about 4,167 days, more than eleven years, so the day, week and month
// cases cross many weekends and year ends.
void BM_Resample_H1_D1(benchmark::State &s) { resample(s, 3600000, 100000, "D1", true, false); }
void BM_Resample_H1_D1_NoWeekends(benchmark::State &s) { resample(s, 3600000, 100000, "D1", false, false); }
void BM_Resample_H1_W1(benchmark::State &s) { resample(s, 3600000, 100000, "W1", true, false); }
void BM_Resample_H1_W1_NoWeekends(benchmark::State &s) { resample(s, 3600000, 100000, "W1", false, false); }
void BM_Resample_H1_M1(benchmark::State &s) { resample(s, 3600000, 100000, "M1", true, false); }
void BM_Resample_H1_M1_NoWeekends(benchmark::State &s) { resample(s, 3600000, 100000, "M1", false, false); }
// Ticks 250 ms apart put 4 in a second, 20 in five seconds and 120 in thirty. The 300,000 of them
// last 75,000 seconds, or 20 hours 50 minutes, and so stay within the Monday on which the series
// starts.
void BM_ResampleTicks_s1(benchmark::State &s) { resample(s, 250, 300000, "s1", false, true); }
void BM_ResampleTicks_s5(benchmark::State &s) { resample(s, 250, 300000, "s5", false, true); }
void BM_ResampleTicks_s30(benchmark::State &s) { resample(s, 250, 300000, "s30", false, true); }
BENCHMARK(BM_Resample_m1_m5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Resample_m1_m5_NoWeekends)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Resample_m1_H1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Resample_m1_H1_NoWeekends)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Resample_H1_D1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Resample_H1_D1_NoWeekends)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Resample_H1_W1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Resample_H1_W1_NoWeekends)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Resample_H1_M1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Resample_H1_M1_NoWeekends)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResampleTicks_s1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResampleTicks_s5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResampleTicks_s30)->Unit(benchmark::kMillisecond);

// For comparison: the same m1 -> H1 resample asking the period functions for every row.
void BM_Resample_m1_H1_PerRowLookups(benchmark::State &state)
{
    const auto in = series(1000000, 60000);
    const QString code = QStringLiteral("H1");
    for (auto _ : state) {
        // Zero can serve as "no bar yet" because the rows lie in 2020 and later, far from the
        // epoch. The first accepted row thus always opens a bar.
        qint64 bucket = 0;
        int out = 0;
        for (int i = 0; i < in->size(); ++i) {
            qint64 s = 0, e = 0, nt = 0;
            const qint64 t = qint64(in->timestamp[i]);
            // Both lookups are repeated for each row, which is the cost measured here. A row is
            // skipped when it has no period or falls in non-trading time, so
            // BM_Resample_m1_H1_NoWeekends is the closer match.
            if (!periodBoundsAt(t, s, e, code) || isNonTradingTime(t, -7, nt))
                continue;
            // Comparing with the previous bucket alone is enough because the rows ascend in time.
            // Bars are only counted, not built, so the figure leaves out the cost of filling
            // candles.
            if (s != bucket) {
                bucket = s;
                ++out;
            }
        }
        benchmark::DoNotOptimize(out);
    }
    rowsPerSecond(state, 1000000);
}
BENCHMARK(BM_Resample_m1_H1_PerRowLookups)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Merge(benchmark::State &state)
{
    const int pageRows = int(state.range(0));
    // The base starts one minute after the page ends, so the two never overlap and the page is
    // wholly older. With 300 rows the page runs from 00:00 to 04:59 and the base starts at 05:00.
    const auto base = series(15000, 60000, kStart + qint64(pageRows) * 60000);
    const auto page = series(pageRows, 60000);
    for (auto _ : state) {
        state.PauseTiming();
        TACandles target = *base;
        // Copying the candles leaves the columns shared with base, since QVector copies on write.
        // Detaching them while the clock is stopped keeps the copy of 15,000 rows out of the merge
        // time. A column added to TACandles needs the same treatment here.
        target.open.detach();
        target.high.detach();
        target.low.detach();
        target.close.detach();
        target.volume.detach();
        target.openInterest.detach();
        target.timestamp.detach();
        state.ResumeTiming();
        target.merge(*page);
        benchmark::DoNotOptimize(target);
    }
    // Only the page's rows are counted, not the 15,000 already in the target, so small pages show
    // a low rate if the cost depends on the target's size.
    rowsPerSecond(state, pageRows);
}
BENCHMARK(BM_Merge)->Arg(100)->Arg(300)->Arg(10080)->Unit(benchmark::kMicrosecond);

// A feed whose ticks the benchmark emits itself.
class BenchHandler : public hvdata::IPriceHistoryHandler
{
public:
    bool isIntervalTypeSupported(int) const override { return true; }
    bool isTimeframeSupported(int) const override { return true; }
    QList<hvdata::marketdata::QuoteSnapshot> quotes(const QStringList &, qint64) const override { return {}; }
    QList<hvdata::marketdata::SymbolInfo> symbolInfos(const QStringList &) const override { return {}; }
    bool symbolInfo(const QString &, hvdata::marketdata::SymbolPrecision &out) const override
    {
        out.pointSize = 0.0001;
        out.tickSize = 0.00001;
        return true;
    }
    bool newBarOpensAtPreviousClose() const override { return true; }
    // Hands out the ids R1, R2 and so on without sending any data. The benchmark supplies the bars
    // itself through answer(), using the counter to rebuild the newest id.
    QString requestHistory(const QString &, const QString &, const QDateTime &, const QDateTime &, int, bool,
                           QuotationSide, int = 0) override
    {
        return QStringLiteral("R%1").arg(++ids);
    }
    void cancelRequest(const QString &) override {}
    hvdata::session::ChartSessionState chartSessionState() const override { return hvdata::session::ChartConnected; }
    void subscribeSymbol(const QString &) override {}
    void unsubscribeSymbol(const QString &) override {}

    // Receivers connected directly run before this returns, so their work falls within the
    // caller's timing.
    void tick(const hvdata::marketdata::PriceUpdate &p) { emit priceUpdated(this, p); }
    void answer(const QString &id, QSharedPointer<TACandles> s) { emit requestFinished(id, s, QString(), 0, 0); }

    int ids = 0;
};

void ticksThroughStream(benchmark::State &state, const char *interval, qint64 barLength)
{
    // The declaration order matters: the stream points to the mediator and the mediator to the
    // handler, and locals are destroyed in reverse, so each goes before the one it uses.
    BenchHandler handler;
    hvdata::marketdata::PriceHistoryMediator mediator;
    mediator.registerHandler(&handler, QStringLiteral("Haverlund"));
    CandleStream stream(&mediator);
    stream.setInterval(QString::fromLatin1(interval));
    stream.setChartSymbol(fx::ChartSymbol(QStringLiteral("EUR/USD"), QStringLiteral("Haverlund")));
    // Wednesday 8 January 2020 12:00 UTC: 300 bars ending there.
    const qint64 last = kStart + 2 * 86400000LL + 12 * 3600000LL;
    handler.answer(QStringLiteral("R%1").arg(handler.ids), series(300, barLength, last - 299 * barLength));
    const int ticks = 100000;
    hvdata::marketdata::PriceUpdate p;
    p.symbol = QStringLiteral("EUR/USD");
    p.volume = 5;
    for (auto _ : state) {
        state.PauseTiming();
        // The same 300 bars are built and sent again with the clock stopped, the last one starting
        // at `last`, so each pass begins with the same answer and its cost is not counted.
        handler.answer(QStringLiteral("R%1").arg(handler.ids), series(300, barLength, last - 299 * barLength));
        state.ResumeTiming();
        // 100,000 ticks 60 ms apart: 100 minutes, so new bars open along the way.
        for (int i = 0; i < ticks; ++i) {
            // The bid climbs from 1.10000 to 1.10099 in a hundred steps and then drops back, so
            // prices stay in a narrow band however many ticks are sent.
            p.bid = 1.1 + (i % 100) * 0.00001;
            p.ask = p.bid + 0.0002;
            // The first tick falls exactly on the start of the last history bar and the final one
            // 5,999,940 ms later, just short of 100 minutes.
            p.time = last + qint64(i) * 60;
            handler.tick(p);
        }
    }
    state.counters["bars"] = stream.samples()->size();
    // kInvert turns ticks per second into seconds per tick: 100,000 ticks in 25 ms give 2.5e-7,
    // which the console prints with an n suffix.
    state.counters["ns/tick"] =
        benchmark::Counter(double(state.iterations() * ticks), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    rowsPerSecond(state, ticks);
}

// A minute holds 1,000 of these ticks and an hour 60,000. The m1 run therefore crosses into a new
// minute 99 times in a pass, the H1 run into a new hour once.
void BM_TicksThroughCandleStream_m1(benchmark::State &s) { ticksThroughStream(s, "m1", 60000); }
void BM_TicksThroughCandleStream_H1(benchmark::State &s) { ticksThroughStream(s, "H1", 3600000); }
BENCHMARK(BM_TicksThroughCandleStream_m1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TicksThroughCandleStream_H1)->Unit(benchmark::kMillisecond);

} // namespace

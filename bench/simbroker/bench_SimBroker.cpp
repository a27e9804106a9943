#include "platform/simbroker/AccountStore.h"
#include "platform/simbroker/MarketCalendar.h"
#include "platform/simbroker/SimBroker.h"

#include <benchmark/benchmark.h>

#include <ctime>

using namespace simbroker;

namespace {

SimConfig shippedConfig()
{
    SimConfig c;
    QString error;
    if (!SimConfig::load(QStringLiteral(VANTOREL_SOURCE_DIR "/share/simbroker/simbroker.json"), &c, &error))
        qFatal("%s", qPrintable(error));
    return c;
}

// The shipped instruments repeated under new names up to `count`.
SimConfig manyInstruments(int count, int tickIntervalMs)
{
    SimConfig c = shippedConfig();
    const QVector<SimInstrument> base = c.instruments;
    c.instruments.clear();
    for (int i = 0; i < count; ++i) {
        SimInstrument in = base.at(i % base.size());
        in.offerId = QByteArray::number(i + 1);
        in.name = in.name + '#' + QByteArray::number(i);
        c.instruments.append(in);
    }
    c.settings.tickIntervalMs = tickIntervalMs;
    c.settings.alwaysOpen = true;
    return c;
}

const qint64 kWednesday = MarketCalendar::daysFromCivil(2025, 3, 12) * MarketCalendar::MsPerDay + 14 * MarketCalendar::MsPerHour;

class NullListener : public ISimBrokerListener
{
public:
    void onTableEvents(const QVector<TableEvent> &events) override { benchmark::DoNotOptimize(events.size()); }
};

double cpuSeconds()
{
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

} // namespace

// One second of market: 100 instruments ticking 20 times each (20 tick steps of 50 ms), with a
// few open positions so that trades, accounts and the summary update too. The counter
// "core_share" is the CPU time per simulated second: the target is below 0.05 (5 % of a core).
static void BM_LiveTicks100x20(benchmark::State &state)
{
    VirtualClock clock(kWednesday);
    SimBroker broker(manyInstruments(100, 50), &clock);
    NullListener listener;
    broker.setListener(&listener);
    broker.login("VDEMO", "vantorel-demo", "Demo");
    for (int i = 0; i < 5; ++i) {
        SimRequest r;
        r.requestId = "B" + QByteArray::number(i);
        r.setString(KeyCommand, "CreateOrder").setString(KeyOrderType, "OM").setString(KeyAccountId, "02101001")
            .setString(KeyOfferId, QByteArray::number(i + 1)).setString(KeyBuySell, i % 2 ? "S" : "B").setInt(KeyAmount, 1000);
        broker.execute(r);
    }
    double cpu = 0;
    qint64 simulatedMs = 0;
    for (auto _ : state) {
        const double c0 = cpuSeconds();
        for (int step = 0; step < 20; ++step) {
            clock.advance(50);
            benchmark::DoNotOptimize(broker.tick());
        }
        cpu += cpuSeconds() - c0;
        simulatedMs += 1000;
    }
    state.counters["core_share"] = cpu / (simulatedMs / 1000.0);
}
BENCHMARK(BM_LiveTicks100x20)->Unit(benchmark::kMillisecond);

// The same with the engine's own tick thread against the wall clock for two seconds.
static void BM_LiveTicksThread100x20(benchmark::State &state)
{
    RealClock clock;
    SimConfig c = manyInstruments(100, 50);
    for (auto _ : state) {
        SimBroker broker(c, &clock);
        NullListener listener;
        broker.setListener(&listener);
        const double c0 = cpuSeconds();
        broker.start();
        struct timespec ts = {2, 0};
        nanosleep(&ts, nullptr);
        broker.stop();
        state.counters["core_share"] = (cpuSeconds() - c0) / 2.0;
    }
}
BENCHMARK(BM_LiveTicksThread100x20)->Unit(benchmark::kMillisecond)->Iterations(1);

// 100,000 m1 bars generated from scratch (a fresh broker each time, so nothing is cached).
static void BM_M1Bars100k(benchmark::State &state)
{
    VirtualClock clock(kWednesday);
    const SimConfig c = shippedConfig();
    for (auto _ : state) {
        state.PauseTiming();
        SimBroker broker(c, &clock);
        state.ResumeTiming();
        bool ok = false;
        const QVector<SimBar> bars = broker.bars("EUR/USD", "m1", 0, 0, 100000, true, &ok, nullptr, false);
        if (bars.size() != 100000)
            state.SkipWithError("wrong bar count");
        benchmark::DoNotOptimize(bars.constData());
    }
}
BENCHMARK(BM_M1Bars100k)->Unit(benchmark::kMillisecond);

// A 300-bar page of a timeframe, ending now or years back.
static void BM_Page300(benchmark::State &state, const char *timeframe, double yearsBack)
{
    VirtualClock clock(kWednesday);
    const SimConfig c = shippedConfig();
    SimBroker broker(c, &clock);
    const double to = msToOle(kWednesday) - yearsBack * 365.25;
    for (auto _ : state) {
        bool ok = false;
        const QVector<SimBar> bars = broker.bars("GBP/USD", timeframe, 0, to, 300, false, &ok, nullptr);
        benchmark::DoNotOptimize(bars.constData());
    }
}
BENCHMARK_CAPTURE(BM_Page300, m1, "m1", 0.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Page300, H1, "H1", 0.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Page300, H1_5y_back, "H1", 5.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Page300, H4, "H4", 0.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Page300, D1, "D1", 0.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Page300, W1, "W1", 0.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Page300, M1, "M1", 0.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Page300, t1, "t1", 0.0)->Unit(benchmark::kMillisecond);

// One quote of the model at a random instant (what the quote of an arbitrary time costs).
static void BM_QuoteAt(benchmark::State &state)
{
    VirtualClock clock(kWednesday);
    SimBroker broker(shippedConfig(), &clock);
    double t = msToOle(kWednesday) - 3000;
    for (auto _ : state) {
        double bid = 0;
        broker.quoteAt("EUR/USD", t, &bid, nullptr);
        benchmark::DoNotOptimize(bid);
        t += 0.37;
    }
}
BENCHMARK(BM_QuoteAt)->Unit(benchmark::kMicrosecond);

// A kept demo account with as many closed trades as the argument and 50 open ones: what one write of the
// account file costs (JSON text only; the broker writes it on its own thread), and one read.
static SimBook keptBook(int closedTrades)
{
    SimBook book;
    AccountState a;
    a.accountId = "02101001";
    a.balance = 50000;
    book.accounts << a;
    for (int i = 0; i < closedTrades; ++i) {
        ClosedTradeState t;
        t.tradeId = QByteArray::number(20000000 + i);
        t.accountId = "02101001";
        t.offerId = "1";
        t.amount = 10000;
        t.buySell = i % 2 ? "B" : "S";
        t.openRate = 1.08123;
        t.closeRate = 1.08234;
        t.openTime = 45728.5 + i * 0.001;
        t.closeTime = t.openTime + 0.01;
        t.grossPl = 11.1;
        t.instrument = "EUR/USD";
        book.closedTrades << t;
    }
    for (int i = 0; i < 50; ++i) {
        TradeState t;
        t.tradeId = QByteArray::number(30000000 + i);
        t.accountId = "02101001";
        t.offerId = "1";
        t.amount = 1000;
        t.buySell = "B";
        t.openRate = 1.08;
        book.trades << t;
    }
    return book;
}

static void BM_AccountFileWrite(benchmark::State &state)
{
    const SimBook book = keptBook(int(state.range(0)));
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray json = AccountStore::toJson(book);
        bytes = json.size();
        benchmark::DoNotOptimize(json.constData());
    }
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_AccountFileWrite)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

static void BM_AccountFileRead(benchmark::State &state)
{
    SimConfig config = shippedConfig();
    const QByteArray json = AccountStore::toJson(keptBook(int(state.range(0))));
    for (auto _ : state) {
        SimBook book;
        QString error;
        if (!AccountStore::fromJson(json, QStringLiteral("bench"), config, &book, &error))
            state.SkipWithError(qPrintable(error));
        benchmark::DoNotOptimize(book.closedTrades.size());
    }
}
BENCHMARK(BM_AccountFileRead)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// A snapshot of the books (the lock is held only for the shared copies of the tables).
static void BM_BookSnapshot(benchmark::State &state)
{
    VirtualClock clock(kWednesday);
    SimBroker broker(shippedConfig(), &clock);
    broker.login("VDEMO", "vantorel-demo", "Demo");
    SimRequest buy;
    buy.requestId = "R1";
    buy.setString(KeyCommand, "CreateOrder").setString(KeyOrderType, "OM").setString(KeyAccountId, "02101001")
        .setString(KeyOfferId, "1").setString(KeyBuySell, "B").setInt(KeyAmount, 1000);
    SimRequest close = buy;
    close.setString(KeyOrderType, "CM").setString(KeyBuySell, "S");
    for (int i = 0; i < state.range(0); ++i) {
        broker.execute(buy);
        close.setString(KeyTradeId, broker.trades().constFirst().tradeId);
        broker.execute(close);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(broker.book().closedTrades.size());
}
BENCHMARK(BM_BookSnapshot)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Costs of the broker SDK layer: the per-call utilities that sit in the candle-resampling
// hot loop, and the share of one core that live prices take on their way through the layer.

#include "platform/brokerconnect/BrokerConnect.h"
#include "platform/simbroker/SimBroker.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <memory>
#include <thread>

namespace {

// Dates one hour and a bit apart, over a few years, to defeat any caching.
constexpr double kStart = 44000.0;
// 0.0431 of a day is about 62 minutes, so successive dates also drift through the minutes of the
// hour. The 20000 steps of kSpan cover 862 days before the modulo in the loops goes back to
// kStart.
constexpr double kStep = 0.0431;
constexpr int kSpan = 20000;

void BM_TimeConverterUtcToEst(benchmark::State &state)
{
    BCPtr<IBCTimeConverter> converter(createBCTimeConverter());
    int i = 0;
    for (auto _ : state) {
        const double d = kStart + (i++ % kSpan) * kStep;
        benchmark::DoNotOptimize(converter->convert(d, IBCTimeConverter::UTC, IBCTimeConverter::EST));
    }
}
BENCHMARK(BM_TimeConverterUtcToEst);

void BM_TimeConverterEstToUtc(benchmark::State &state)
{
    BCPtr<IBCTimeConverter> converter(createBCTimeConverter());
    int i = 0;
    for (auto _ : state) {
        const double d = kStart + (i++ % kSpan) * kStep;
        benchmark::DoNotOptimize(converter->convert(d, IBCTimeConverter::EST, IBCTimeConverter::UTC));
    }
}
BENCHMARK(BM_TimeConverterEstToUtc);

void BM_CandlePeriodGetCandle(benchmark::State &state)
{
    // The two numbers of each Args pair below arrive here as the unit and its size, so
    // {UnitMinute, 15} times 15-minute candles.
    const BCTimeFrameUnit unit = static_cast<BCTimeFrameUnit>(state.range(0));
    const int size = static_cast<int>(state.range(1));
    int i = 0;
    DATE start = 0, end = 0;
    for (auto _ : state) {
        const double d = kStart + (i++ % kSpan) * kStep;
        benchmark::DoNotOptimize(quotesmgr::CandlePeriod::getCandle(d, unit, size, -7, 0, start, end));
        // getCandle hands its period back through the reference arguments, so keeping the return
        // value alone would not mark the computed end as used.
        benchmark::DoNotOptimize(end);
    }
}
BENCHMARK(BM_CandlePeriodGetCandle)
    ->Args({UnitMinute, 15})
    ->Args({UnitHour, 4})
    ->Args({UnitDay, 1})
    ->Args({UnitWeek, 1})
    ->Args({UnitMonth, 1});

void BM_CandlePeriodParse(benchmark::State &state)
{
    // The codes are taken in turn, so the time reported is a mean over the six. "m1" and "M1"
    // differ only in case, which the parser has to tell apart.
    const char *codes[] = {"m1", "m15", "H4", "D1", "W1", "M1"};
    int i = 0;
    BCTimeFrameUnit unit;
    int size = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(quotesmgr::CandlePeriod::parsePeriod(codes[i++ % 6], unit, size));
        benchmark::DoNotOptimize(size);
    }
}
BENCHMARK(BM_CandlePeriodParse);

void BM_CandlePeriodIsNonTrading(benchmark::State &state)
{
    int i = 0;
    DATE end = 0;
    for (auto _ : state) {
        const double d = kStart + (i++ % kSpan) * kStep;
        // At about 23 dates a day the loop walks through whole weeks, so the mean covers weekday
        // and weekend dates in their natural proportion.
        benchmark::DoNotOptimize(quotesmgr::CandlePeriod::isNonTrading(d, -7, end));
    }
}
BENCHMARK(BM_CandlePeriodIsNonTrading);

// The per-row work of candle preparation: convert, find the period, test the weekend.
void BM_ResampleRowCost(benchmark::State &state)
{
    BCPtr<IBCTimeConverter> converter(createBCTimeConverter());
    int i = 0;
    DATE start = 0, end = 0, breakEnd = 0;
    for (auto _ : state) {
        const double d = kStart + (i++ % kSpan) * kStep;
        const double est = converter->convert(d, IBCTimeConverter::UTC, IBCTimeConverter::EST);
        quotesmgr::CandlePeriod::getCandle(est, UnitHour, 4, -7, 0, start, end);
        benchmark::DoNotOptimize(quotesmgr::CandlePeriod::isNonTrading(est, -7, breakEnd));
        // The start of the period found in EST goes back to UTC, so one row costs two conversions
        // besides the candle lookup and the weekend test. This also uses the start that getCandle
        // wrote.
        benchmark::DoNotOptimize(converter->convert(start, IBCTimeConverter::EST, IBCTimeConverter::UTC));
    }
}
BENCHMARK(BM_ResampleRowCost);

void BM_DateUtilsRoundTrip(benchmark::State &state)
{
    int i = 0;
    SYSTEMTIME st{};
    DATE back = 0;
    for (auto _ : state) {
        const double d = kStart + (i++ % kSpan) * kStep;
        // The same SYSTEMTIME is refilled in each round and read straight back, so the figure is
        // the cost of both directions together.
        CBCDateUtils::OleTimeToWindowsTime(d, &st);
        CBCDateUtils::WindowsTimeToOleTime(&st, &back);
        benchmark::DoNotOptimize(back);
    }
}
BENCHMARK(BM_DateUtilsRoundTrip);

// ---- live prices through the layer ----

simbroker::SimConfig liveConfig(int instruments, int ticksPerSecond)
{
    simbroker::SimConfig config;
    // Whole milliseconds by integer division: 20 ticks a second give 50 ms, 1 gives 1000 ms. The
    // rate must be at least 1, and above 1000 the interval would become 0.
    config.settings.tickIntervalMs = 1000 / ticksPerSecond;
    config.settings.alwaysOpen = true;
    for (int i = 0; i < instruments; ++i) {
        simbroker::SimInstrument in;
        in.offerId = QByteArray::number(i + 1);
        // The number goes up after every 26 letters, which keeps the names distinct: index 0 is
        // P0A/USD, 25 is P0Z/USD and 26 is P1A/USD. The snapshot benchmark asks for P0A/USD by
        // name, so a change here must be made there too.
        in.name = "P" + QByteArray::number(i / 26) + char('A' + i % 26) + "/USD";
        in.contractCurrency = "P" + QByteArray::number(i);
        in.basePrice = 1.0 + i * 0.01;
        config.instruments.append(in);
    }
    simbroker::SimAccount account;
    account.id = "1";
    account.name = "1";
    config.accounts.append(account);
    simbroker::SimLogin login;
    // Both benchmarks that log in pass this same user and password.
    login.userId = "bench";
    login.password = "bench";
    config.logins.append(login);
    return config;
}

// Counts the offer rows that reach a response listener. The readers factory has to be set before
// the object is subscribed, because onTablesUpdates uses it without a test. The counter is atomic
// since updates arrive while the benchmark thread sleeps and then reads it.
class CountingResponses : public brokerconnect::TThreadSafeAddRefImpl<IBCResponseListener>
{
public:
    std::atomic<long> rows{0};
    BCPtr<IBCResponseReaderFactory> readers;
    void onRequestCompleted(const char *, IBCResponse *) override {}
    void onRequestFailed(const char *, const char *) override {}
    void onTablesUpdates(IBCResponse *data) override
    {
        // What the live-price path of the program does with every update.
        BCPtr<IBCTablesUpdatesReader> reader(readers->createTablesUpdatesReader(data));
        // A null reader ends the loop at once, so such an update adds no rows.
        for (int i = 0; reader && i < reader->size(); ++i)
            if (reader->getUpdateTable(i) == Offers) {
                BCPtr<IBCOfferRow> row(reader->getOfferRow(i));
                benchmark::DoNotOptimize(row->getBid());
                ++rows;
            }
    }
};

// Subscribed to changes of the Offers table so that delivery to a table listener is part of the
// measured load.
class CountingTable : public brokerconnect::TThreadSafeAddRefImpl<IBCTableListener>
{
public:
    std::atomic<long> changes{0};
    void onAdded(const char *, IBCRow *) override {}
    void onChanged(const char *, IBCRow *) override { ++changes; }
    void onDeleted(const char *, IBCRow *) override {}
    void onStatusChanged(BCTableStatus) override {}
};

double processCpuSeconds()
{
    // The process clock adds up the CPU time of all threads. The benchmark thread sleeps through
    // the measurement, so a clock of that thread alone would miss the work being measured.
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

// 100 instruments at 20 ticks a second each, on the real clock, for a few seconds. Reports
// the CPU share of one core: the engine alone, and the engine with the SDK layer (session,
// table mirror, table listener and tables-updates readers) on top.
void BM_LivePrices(benchmark::State &state)
{
    const bool withLayer = state.range(0) != 0;
    const int instruments = 100, rate = 20;
    const double seconds = 4.0;
    // Static, so that the clock outlives every broker that holds its address.
    static const simbroker::RealClock clock;
    for (auto _ : state) {
        auto broker = std::make_shared<simbroker::SimBroker>(liveConfig(instruments, rate), &clock);
        BCPtr<IBCSession> session;
        BCPtr<CountingResponses> responses(new CountingResponses);
        BCPtr<CountingTable> table(new CountingTable);
        if (withLayer) {
            session = CBCTransport::createSession(broker);
            responses->readers = session->getResponseReaderFactory();
            session->subscribeResponse(responses);
            session->useTableManager(TableManagerModeYes, nullptr);
            session->login("bench", "bench", "", "Demo");
            // The manager may still be null just after the login, so that is tested before its
            // status is asked for. The Offers table is fetched only once the tables are loaded.
            while (!session->getTableManager() || BCPtr<IBCTableManager>(session->getTableManager())->getStatus() != TablesLoaded)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            BCPtr<IBCTableManager> manager(session->getTableManager());
            BCPtr<IBCTable> offers(manager->getTable(Offers));
            offers->subscribeUpdate(Update, table);
        } else {
            // Without a session nothing logs in, so the engine is started by hand.
            broker->start();
        }
        // Lets the burst of work from login and table loading die down before the first readings
        // are taken.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const long rowsBefore = responses->rows;
        const double cpuBefore = processCpuSeconds();
        const auto wallBefore = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        const double cpu = processCpuSeconds() - cpuBefore;
        // The shares are taken over the measured time, as a sleep may last longer than asked. With
        // 1 s of CPU over 4 s of wall time the share is 25 percent; several busy threads can take
        // it above 100.
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
        state.counters["cpu_share_pct"] = 100.0 * cpu / wall;
        // Stays 0 for the engine alone, where the listener is never subscribed.
        state.counters["offer_rows_per_s"] = (responses->rows - rowsBefore) / wall;
        if (session) {
            // Deliveries are ended and the session logged out before the references are dropped,
            // and the broker is stopped last, after the session that uses it has been released.
            session->unsubscribeResponse(responses);
            session->logout();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        responses->readers = nullptr;
        session = nullptr;
        broker->stop();
    }
}
// One iteration is enough because its length is fixed by the sleeps; the result lies in the
// counters, not in the time reported.
BENCHMARK(BM_LivePrices)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// One market-data snapshot answer of 300 H1 bars through the session.
class SnapshotWaiter : public brokerconnect::TThreadSafeAddRefImpl<IBCResponseListener>
{
public:
    std::atomic<int> answers{0};
    void onRequestCompleted(const char *, IBCResponse *) override { ++answers; }
    // A failure counts as an answer too, otherwise the waiting loop would spin for ever on a
    // refused request.
    void onRequestFailed(const char *, const char *) override { ++answers; }
    void onTablesUpdates(IBCResponse *) override {}
};

void BM_SnapshotRoundTrip(benchmark::State &state)
{
    static const simbroker::RealClock clock;
    // Three instruments at one tick a second keep the background traffic small beside the request
    // being timed.
    auto broker = std::make_shared<simbroker::SimBroker>(liveConfig(3, 1), &clock);
    BCPtr<IBCSession> session(CBCTransport::createSession(broker));
    BCPtr<SnapshotWaiter> waiter(new SnapshotWaiter);
    session->subscribeResponse(waiter);
    session->login("bench", "bench", "", "Demo");
    while (session->getSessionStatus() != IBCSessionStatus::Connected)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    BCPtr<IBCRequestFactory> factory(session->getRequestFactory());
    BCPtr<IBCTimeframeCollection> timeframes(factory->getTimeFrameCollection());
    BCPtr<IBCTimeframe> h1(timeframes->get("H1"));
    for (auto _ : state) {
        BCPtr<IBCRequest> request(factory->createMarketDataSnapshotRequestInstrument("P0A/USD", h1, 300));
        factory->fillMarketDataSnapshotRequestTime(request, 0, 0, true);
        // Read before sending, because the answer can come in before sendRequest returns. Read
        // afterwards, the count might already include it and the loop would wait for an answer
        // that never comes.
        const int before = waiter->answers;
        session->sendRequest(request);
        // Yields instead of sleeping, since even a short sleep would be added to the round trip
        // measured.
        while (waiter->answers == before)
            std::this_thread::yield();
    }
    session->unsubscribeResponse(waiter);
    session->logout();
}
BENCHMARK(BM_SnapshotRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

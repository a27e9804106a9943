// Offer updates from the simulated broker's threads through the SDK layer and the table
// bridge into the record stores on the main (GUI) thread.
//
// BM_OfferUpdatesEndToEnd: 50 instruments ticking every 5 ms (10,000 offer updates/s).
// Counters: updates_per_s reaching the offer store, gui_cpu_pct (CPU time of the thread that
// runs the bridge and stores, per wall time), process_cpu_pct (everything, the simulated
// broker's price model included), and tick-to-`updated` latency percentiles in ms (from the
// tick's own time stamp, so 1 ms resolution).
// BM_BridgeOfferUpdates: the same rate produced by a thread of its own straight into the SDK
// layer's offers table (its listeners run on that thread, as on the SDK's dispatcher), with
// exact time stamps: latency from the table change to the store's `updated`, in microseconds.
// BM_OfferStoreUpdateFromRow: the in-place partial update of one stored offer.

#include "platform/brokerconnect/BrokerConnect.h"
#include "platform/brokerconnect/Rows.h"
#include "platform/brokerconnect/Tables.h"
#include "log/Log.h"
#include "platform/simbroker/SimBroker.h"
#include "session/BrokerConnectTableModel.h"
#include "session/OfferTableModel.h"
#include "session/OleDate.h"
#include "session/QBrokerConnect.h"
#include "session/RecordConversions.h"
#include "session/StoredPassword.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>
#include <memory>
#include <vector>

using namespace haverlund::brokerconnect;

namespace {

// QCoreApplication keeps a reference to argc and uses argv for its whole life, so both are static.
// An application that already exists is reused, and one made here is not deleted. The time zone is
// pinned on every call, before the application is made.
QCoreApplication *application()
{
    static int argc = 1;
    static char name[] = "bench_session";
    static char *argv[] = {name, nullptr};
    pinLocalTimeZone();
    static QCoreApplication *app = QCoreApplication::instance() ? QCoreApplication::instance()
                                                                  : new QCoreApplication(argc, argv);
    return app;
}

// CLOCK_THREAD_CPUTIME_ID counts only the calling thread, so the GUI figures are right only when
// both readings are taken on the thread that runs the event loop.
double cpuSeconds(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Offer ids start at 1 and names at 0, so offer "1" is I0/USD. The user, password and connection
// under "logins" must match what BM_OfferUpdatesEndToEnd sets on the facade, or its login cannot
// succeed.
QByteArray brokerConfig(int instruments, int tickMs)
{
    QByteArray json = "{\"settings\": {\"seed\": 11, \"tickIntervalMs\": " + QByteArray::number(tickMs)
                      + ", \"alwaysOpen\": true}, \"instruments\": [";
    for (int i = 0; i < instruments; ++i) {
        if (i)
            json += ',';
        json += "{\"offerId\": \"" + QByteArray::number(i + 1) + "\", \"name\": \"I" + QByteArray::number(i)
                + "/USD\", \"digits\": 5, \"pointSize\": 0.0001, \"pipCost\": 0.1, \"lotSize\": 1000,"
                  " \"contractCurrency\": \"USD\", \"instrumentType\": 1, \"basePrice\": 1.2,"
                  " \"volatility\": 3.0, \"spread\": 1.0}";
    }
    json += "], \"accounts\": [{\"id\": \"B1\", \"name\": \"B1\", \"balance\": 100000, \"leverage\": 50,"
            " \"baseUnitSize\": 1000}],"
            " \"logins\": [{\"userId\": \"bench\", \"password\": \"bench-1\", \"connection\": \"Demo\"}]}";
    return json;
}

// Takes the values by copy, so sorting leaves the caller's order alone. No values give 0.
double percentile(std::vector<qint64> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // Rounds to the nearest rank. For 100 values p = 0.99 gives 98.01 + 0.5, cut to index 98, the
    // second largest; p = 1.0 gives 99, the maximum.
    const size_t at = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return double(values[at]);
}

void BM_OfferUpdatesEndToEnd(benchmark::State &state)
{
    application();
    const int instruments = 50;
    const int tickMs = 5;
    simbroker::SimConfig config;
    QString error;
    if (!simbroker::SimConfig::parse(brokerConfig(instruments, tickMs), QStringLiteral("bench"), &config, &error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    simbroker::RealClock clock;
    auto broker = std::make_shared<simbroker::SimBroker>(config, &clock);
    // The transport's broker is set only while the facade is built and is cleared right after. The
    // local shared pointer keeps the broker alive for the stop() at the end.
    CBCTransport::setBroker(broker);
    auto facade = std::make_unique<QBrokerConnect>(std::make_shared<yarlow::Log>());
    CBCTransport::setBroker(nullptr);
    facade->setUsername(QStringLiteral("bench"));
    facade->setPassword(QString::fromLatin1(encryptStoredPassword("bench-1")));
    facade->setConnection(QStringLiteral("Demo"));

    {
        // The loop ends on tablesLoaded or after 10 s, whichever comes first, and does not say
        // which. The record count checked below tells a full load from a timeout.
        QEventLoop loop;
        QObject::connect(facade.get(), &QBrokerConnect::tablesLoaded, &loop, &QEventLoop::quit);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        facade->login();
        loop.exec();
    }
    if (facade->tableBridge()->offerTableModel()->records().size() != instruments) {
        state.SkipWithError("tables not loaded");
        return;
    }

    std::vector<qint64> latencies;
    // A 5 s window at 10,000 updates/s yields about 50,000 values, so the vector does not grow
    // while measuring.
    latencies.reserve(200000);
    bool measuring = false;
    QObject::connect(facade->tableBridge()->offerTableModel(), &OfferTableModel::updated, facade.get(),
                     [&](const Offer &offer) {
                         // The same vector gives the update rate, so an offer without a valid time
                         // is missing from updates_per_s as well as from the latencies.
                         if (measuring && offer.time.isValid())
                             latencies.push_back(QDateTime::currentMSecsSinceEpoch() - offer.time.toMSecsSinceEpoch());
                     });

    const int seconds = 5;
    for (auto _ : state) {
        latencies.clear();
        // Half a second of ticks passes before the clocks are read. The handler drops these
        // updates because measuring is still false.
        QEventLoop warmUp;
        QTimer::singleShot(500, &warmUp, &QEventLoop::quit);
        warmUp.exec();

        measuring = true;
        const double gui0 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        const double proc0 = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const qint64 wall0 = QDateTime::currentMSecsSinceEpoch();
        QEventLoop loop;
        QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
        loop.exec();
        // The real elapsed time is the divisor, since the timer can fire later than the nominal 5
        // s when the loop is busy.
        const double wall = double(QDateTime::currentMSecsSinceEpoch() - wall0) / 1000.0;
        const double gui = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - gui0;
        const double proc = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - proc0;
        measuring = false;

        // 50,000 updates in 5.0 s give 10,000 per second, and 0.4 s of GUI thread time gives 8 %.
        // The process figure adds up all threads and can pass 100 %.
        state.counters["updates_per_s"] = double(latencies.size()) / wall;
        state.counters["gui_cpu_pct"] = 100.0 * gui / wall;
        state.counters["process_cpu_pct"] = 100.0 * proc / wall;
        state.counters["latency_p50_ms"] = percentile(latencies, 0.50);
        state.counters["latency_p99_ms"] = percentile(latencies, 0.99);
        state.counters["latency_max_ms"] = percentile(latencies, 1.0);
    }

    facade->logout();
    // Gives events still queued after the logout 200 ms to be handled while the facade exists.
    QEventLoop drain;
    QTimer::singleShot(200, &drain, &QEventLoop::quit);
    drain.exec();
    // The handler refers to latencies and measuring, which are declared after facade and would be
    // destroyed before it. Destroying the facade here ends the connection while they still exist.
    facade.reset();
    broker->stop();
}
// One iteration already covers a fixed span of seconds. Real time is reported because this thread
// mostly waits in the event loop.
BENCHMARK(BM_OfferUpdatesEndToEnd)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// A producer thread applies numbered updates to the offers table while this thread runs the event
// loop. The bid carries the number, which lets the handler look up when that update was sent.
void BM_BridgeOfferUpdates(benchmark::State &state)
{
    application();
    using Clock = std::chrono::steady_clock;
    const int instruments = 50;
    const int perSecond = 10000;
    const int total = perSecond * 5;
    BCPtr<brokerconnect::TableManager> manager(new brokerconnect::TableManager);
    QVector<BCPtr<IBCRow>> rows;
    for (int i = 0; i < instruments; ++i) {
        simbroker::OfferState s;
        // Ids 1 to 50 are the ones the producer cycles through, so each update finds an existing
        // row.
        s.offerId = QByteArray::number(i + 1);
        s.instrument = "I" + QByteArray::number(i) + "/USD";
        s.digits = 5;
        s.time = 46000.5;
        rows << BCPtr<IBCRow>(new brokerconnect::OfferRow(s));
    }
    manager->data(Offers)->fill(rows);
    BrokerConnectTableModel bridge;
    bridge.loadTables(manager);

    // Sized once, because two threads use it and it must not reallocate. Numbers run from 1 to
    // total, so slot 0 stays unused. The producer fills a slot before applying the update that
    // leads the handler to read it.
    std::vector<Clock::time_point> sent(size_t(total) + 1);
    std::vector<qint64> latencies;
    latencies.reserve(size_t(total));
    QObject::connect(bridge.offerTableModel(), &OfferTableModel::updated, &bridge, [&](const Offer &offer) {
        // Whole numbers up to 50,000 are exact in a double, so the bid converts back without loss.
        // The range check below keeps any other bid from indexing outside sent.
        const auto seq = size_t(offer.bid);
        if (seq >= 1 && seq <= size_t(total))
            latencies.push_back(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - sent[seq]).count());
    });

    for (auto _ : state) {
        latencies.clear();
        std::atomic<bool> done{false};
        const double gui0 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        const auto wall0 = Clock::now();
        std::thread producer([&] {
            const quint64 mask = (quint64(1) << simbroker::BidColumn) | (quint64(1) << simbroker::AskColumn)
                                 | (quint64(1) << simbroker::TimeColumn);
            const auto start = Clock::now();
            for (int i = 1; i <= total; ++i) {
                // Updates are due every 1000000 / 10000 = 100 microseconds, counted from the start
                // and not from the last wake-up. A late wake-up is followed by a short burst, and
                // update 50,000 stays due at 5 s.
                std::this_thread::sleep_until(start + std::chrono::microseconds(i * (1000000 / perSecond)));
                simbroker::OfferState s;
                // Update 1 goes to offer 2, update 49 to offer 50 and update 50 to offer 1.
                s.offerId = QByteArray::number(i % instruments + 1);
                s.bid = i;
                s.ask = i + 0.5;
                // The time counts in days, so i / 86400000.0 moves it on by i milliseconds.
                s.time = 46000.5 + i / 86400000.0;
                simbroker::TableEvent e;
                e.table = simbroker::OffersTable;
                e.kind = simbroker::RowUpdated;
                e.rowId = s.offerId;
                e.row = s;
                e.changedMask = mask;
                BCPtr<IBCRow> stored(brokerconnect::makeRow(e, false));
                BCPtr<IBCRow> told(brokerconnect::makeRow(e, true));
                // Stamped after both rows are built, so the latency holds apply() and the delivery
                // but not the making of the rows.
                sent[size_t(i)] = Clock::now();
                manager->data(Offers)->apply(e, stored, told);
            }
            done = true;
        });
        QEventLoop loop;
        QTimer check;
        QObject::connect(&check, &QTimer::timeout, &loop, [&] {
            // The producer being done is not enough, as its last updates may still wait for this
            // thread. After 30 s the loop gives up on a count that is never reached. Polling every
            // 50 ms can add that much to wall.
            if (done && (latencies.size() >= size_t(total) || Clock::now() - wall0 > std::chrono::seconds(30)))
                loop.quit();
        });
        check.start(50);
        loop.exec();
        producer.join();
        const double wall = std::chrono::duration<double>(Clock::now() - wall0).count();
        const double gui = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - gui0;
        state.counters["updates_per_s"] = double(latencies.size()) / wall;
        state.counters["gui_cpu_pct"] = 100.0 * gui / wall;
        state.counters["latency_p50_us"] = percentile(latencies, 0.50);
        state.counters["latency_p99_us"] = percentile(latencies, 0.99);
        state.counters["latency_max_us"] = percentile(latencies, 1.0);
    }
    bridge.unloadTables(manager);
}
BENCHMARK(BM_BridgeOfferUpdates)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_OfferStoreUpdateFromRow(benchmark::State &state)
{
    application();
    registerRecordMetaTypes();
    OfferTableModel store;
    simbroker::OfferState s;
    for (int i = 0; i < 50; ++i) {
        s.offerId = QByteArray::number(i + 1);
        s.instrument = "I" + QByteArray::number(i) + "/USD";
        s.bid = 1.2;
        s.ask = 1.2001;
        BCPtr<brokerconnect::OfferRow> row(new brokerconnect::OfferRow(s));
        store.slotInsert(toOffer(row));
    }
    // Each column is one bit. The 1 is widened to 64 bits before the shift, as an int could not
    // hold columns from 31 up.
    const quint64 mask = (quint64(1) << simbroker::BidColumn) | (quint64(1) << simbroker::AskColumn)
                         | (quint64(1) << simbroker::TimeColumn) | (quint64(1) << simbroker::VolumeColumn);
    // The rest of s is left from the last pass of the loop, so it still names I49/USD. The
    // instrument's bit is not in the mask, which marks only bid, ask, time and volume as changed.
    s.offerId = "37";
    s.time = 46000.5;
    BCPtr<brokerconnect::OfferRow> change(new brokerconnect::OfferRow(s, mask));
    for (auto _ : state)
        store.updateFromRow("37", change);
}
BENCHMARK(BM_OfferStoreUpdateFromRow);

} // namespace

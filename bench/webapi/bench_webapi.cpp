// The local HTTP API under load, as its clients and the GUI thread see it: /v1/prices from
// keep-alive clients, concurrent paged candle answers, and many live streams beside one client
// that never reads. The server runs on this (the "GUI") thread; clients run on others. A 1 ms
// probe timer on the server's thread measures how long its event loop is kept from running.

#include "ApiOverSimBroker.h"
#include "BenchMediator.h"

#include "marketdata/PriceHistoryMediator.h"
#include "platform/simbroker/SimBroker.h"
#include "platform/qhttpserver/QHttpServer.h"
#include "webapi/HistoryTextCache.h"
#include "webapi/PriceJsonCache.h"
#include "webapi/PriceStreamServer.h"
#include "webapi/WebQueryFormat.h"
#include "webapi/WebQueryRequestHandlerFactory.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#ifdef __linux__
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>
#endif

namespace {

// Several benchmarks call this, and the first call makes the one application object that Qt's
// timers, event loops and sockets rely on. Later calls find it through instance() and do nothing.
void ensureApplication()
{
    // QCoreApplication keeps a reference to argc and the pointer to argv for as long as it lives,
    // so both are static rather than locals of this call.
    static int argc = 1;
    static char name[] = "bench_webapi";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv); // kept for the life of the process
}

// The values come in as a copy, so sorting leaves the caller's order alone. The result is a
// measured value, not an interpolated one: for four values p 50 picks index 2, and p 100 would
// give index 4, which is held to the last, 3.
double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(p / 100.0 * double(values.size())));
    return values[index];
}

// Resident memory of the process, 0 where it cannot be read.
double residentMiB()
{
#ifdef __linux__
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0.0;
    // The second field is the resident size in pages, so 25600 pages of 4096 bytes come out as 100
    // MiB. value(1) gives an empty field, and so 0, should the line be shorter than expected.
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return double(fields.value(1).toLongLong()) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
#else
    return 0.0;
#endif
}

// CPU time of the calling thread in milliseconds, 0 where it cannot be read.
double threadCpuMs()
{
#ifdef __linux__
    // This clock counts the calling thread alone, which keeps the client threads' work out of the
    // server's figures. It has to be read on the thread being measured.
    timespec t;
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) == 0)
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
#endif
    return 0.0;
}

// How long the event loop of this thread goes without running a 1 ms timer.
class LoopProbe
{
public:
    // Each timeout records the time since the one before. An idle loop gives gaps of about 1 ms; a
    // handler that runs for 30 ms delays the timer and shows as one gap of about 30 ms, since Qt
    // does not make up missed timeouts. The timers belong to the thread that builds the probe, so
    // it must be built, started and stopped on the server's thread.
    LoopProbe()
    {
        // Precise asks Qt for millisecond accuracy, so that a long gap comes from the loop and not
        // from slack allowed to the timer.
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            const double cpu = threadCpuMs();
            m_gapsMs.push_back(double(now - m_last) / 1e6);
            // What the thread itself ran in the gap; a long gap with little of it was the
            // machine's scheduler, not this loop.
            m_busyMs = std::max(m_busyMs, cpu - m_lastCpu);
            m_last = now;
            m_lastCpu = cpu;
        });
        // Memory is sampled far less often than the gaps, because each sample opens and reads a
        // file on the measured thread. A peak that comes and goes between two samples is not seen.
        m_memory.setInterval(20);
        QObject::connect(&m_memory, &QTimer::timeout, &m_memory, [this] { m_peakMiB = std::max(m_peakMiB, residentMiB()); });
    }
    void start()
    {
        m_gapsMs.clear();
        // Room for 200 seconds at one gap per millisecond, so that the vector need not be moved
        // while the loop is being timed.
        m_gapsMs.reserve(200000);
        m_clock.start();
        // The clock restarts just above, so the first gap runs from start() to the first timeout.
        m_last = 0;
        // Base and peak begin equal, so the growth is 0 and not negative when no later sample is
        // higher.
        m_baseMiB = m_peakMiB = residentMiB();
        m_cpuStartMs = m_lastCpu = threadCpuMs();
        m_busyMs = 0.0;
        m_timer.start();
        m_memory.start();
    }
    void stop()
    {
        m_timer.stop();
        m_memory.stop();
        // The total is fixed here, so cpuMs() means something only after stop(). The call must
        // come from the thread that called start(), as both readings are of that thread's own
        // clock.
        m_cpuMs = threadCpuMs() - m_cpuStartMs;
    }
    // CPU time this (the server's) thread spent between start() and stop().
    double cpuMs() const { return m_cpuMs; }
    double p99() const { return percentile(m_gapsMs, 99.0); }
    // The most CPU time the loop's own work took between two probe ticks.
    double busyMax() const { return m_busyMs; }
    // Gaps longer than ms, and all gaps.
    int gapsOver(double ms) const { return int(std::count_if(m_gapsMs.begin(), m_gapsMs.end(), [ms](double g) { return g > ms; })); }
    int gaps() const { return int(m_gapsMs.size()); }
    double max() const { return m_gapsMs.empty() ? 0.0 : *std::max_element(m_gapsMs.begin(), m_gapsMs.end()); }
    double growthMiB() const { return m_peakMiB - m_baseMiB; }
    double peakMiB() const { return m_peakMiB; }
    double baseMiB() const { return m_baseMiB; }

private:
    QTimer m_timer;
    QTimer m_memory;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    std::vector<double> m_gapsMs;
    double m_baseMiB = 0.0;
    double m_peakMiB = 0.0;
    double m_cpuStartMs = 0.0;
    double m_cpuMs = 0.0;
    double m_lastCpu = 0.0;
    double m_busyMs = 0.0;
};

// The API as the application wires it, over the self-answering fake front.
struct Api
{
    // The mediator and the factory are handed over before start(), so that a request arriving on
    // the first event-loop pass finds both in place.
    Api()
    {
        ensureApplication();
        factory.setPriceHistoryMediator(&mediator);
        server.setRequestHandlerFactory(&factory);
        // Port 0 leaves the choice of a free port to the system, so that runs do not collide;
        // port() gives the one in use.
        server.setPort(0);
        // Removed before start(), so that a value inherited from the caller's environment is not
        // there when the server starts.
        qunsetenv("VANTOREL_WEBQUERY_PORT");
        listening = server.start();
    }
    quint16 port() const { return server.serverPort(); }

    // Declared ahead of the factory and the server, which are given pointers into this chain.
    // Members are destroyed in reverse order, so the server goes first and the mediator last.
    BenchMediator mediator;
    hvapi::web::WebQueryRequestHandlerFactory factory;
    hvapi::web::PriceStreamServer server;
    bool listening = false;
};

// Runs this thread's event loop until the counter reaches zero.
void runUntil(std::atomic<int> &remaining)
{
    // The server answers on this same thread, so waiting for the clients by joining them would
    // leave their requests unserved. The loop keeps the server running, and the poll looks at the
    // counter every 5 ms. A wall time read after the return can therefore include a few
    // milliseconds beyond the last client's end.
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (remaining.load() <= 0)
            loop.quit();
    });
    poll.start();
    loop.exec();
}

// Reads one response with a declared length from a blocking socket; the status, or 0.
int readSizedResponse(QTcpSocket &socket, QByteArray &buffer)
{
    for (;;) {
        // The buffer belongs to the caller and lives across calls, so bytes that arrived beyond
        // one answer are looked at here before the socket is waited on.
        const int headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd >= 0) {
            const int at = buffer.indexOf("Content-Length: ");
            // The header name with its colon and space is 16 characters long, and the number runs
            // from there to the next carriage return. A match past the end of the head would be
            // body text and is ignored; with no such header the body counts as empty.
            const int length = at >= 0 && at < headEnd ? buffer.mid(at + 16, buffer.indexOf('\r', at) - at - 16).toInt() : 0;
            if (buffer.size() >= headEnd + 4 + length) {
                // In a status line such as HTTP/1.1 200 OK the code takes the three characters
                // from index 9.
                const int status = buffer.mid(9, 3).toInt();
                // Just this answer is taken away, head, blank line and body; whatever follows
                // stays for the next call.
                buffer.remove(0, headEnd + 4 + length);
                return status;
            }
        }
        // Ten seconds without new data, or a closed connection, ends the wait with 0, which no
        // caller takes for success as they compare with 200.
        if (!socket.waitForReadyRead(10000))
            return 0;
        buffer += socket.readAll();
    }
}

// The candle rows of one page as the responder formats them, without sockets: the cost per
// row of a row that has to be formatted.
void BM_CandleRows(benchmark::State &state)
{
    ensureApplication();
    const int rows = 1000;
    auto page = QSharedPointer<TACandles>::create();
    for (int i = 0; i < rows; ++i) {
        const double p = 1.1 + (i % 100) * 0.00011;
        page->append(TACandle(p, p + 0.00021, p - 0.00013, p + 0.00007, 100 + i, 0, 1577836800000.0 + i * 60000.0));
    }
    const int format = int(state.range(0));
    QByteArray slice;
    // Reserved outside the timed loop, and resize(0) keeps reserved storage, so the passes measure
    // formatting and not allocation.
    slice.reserve(rows * 160);
    for (auto _ : state) {
        slice.resize(0);
        // Rows are written from the newest to the oldest, and the flag is true just for the first
        // row written.
        for (int i = rows - 1; i >= 0; --i)
            hvapi::web::HistoryTextCache::appendRowChunk(slice, hvapi::web::HistoryTextCache::Candles, format, *page, i,
                                                         i == rows - 1, 1577836800000.0, 12);
        benchmark::DoNotOptimize(slice.data());
    }
    state.SetItemsProcessed(state.iterations() * rows);
    // The invariant rate scales 1000 rows by the iterations and divides by the time; inverting it
    // turns rows per second into seconds per row. A pass of 250 microseconds therefore shows as
    // 250n, which is 250 ns a row.
    state.counters["ns_per_row"] = benchmark::Counter(double(rows), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
// One run for each of the two date formats, since the time field is written differently in them.
BENCHMARK(BM_CandleRows)->Arg(hvapi::web::IsoDateTime)->Arg(hvapi::web::UnixDateTime);

// A page of 5,000 candles made into text again, as a poll a moment later asks for it: the
// newest row changed (the bar in progress), and with arg 1 the window moved on by one bar.
void BM_CandlePageAgain(benchmark::State &state)
{
    const int rows = 5000;
    const bool shifted = state.range(0) != 0;
    // A bar's values depend on its index plus the offset, so a page made with offset 1 holds the
    // bars of the offset 0 page moved by one place. Only the last row's close is set apart,
    // through the argument.
    auto make = [](int offset, double last) {
        TACandles page;
        page.reserve(rows);
        for (int i = 0; i < rows; ++i) {
            const int k = i + offset;
            const double p = 1.1 + (k % 100) * 0.00011;
            page.append(TACandle(p, p + 0.00021, p - 0.00013, i == rows - 1 ? last : p + 0.00007, 100 + k, 0,
                                 1577836800000.0 + k * 60000.0));
        }
        return page;
    };
    hvapi::web::HistoryTextCache cache;
    const TACandles first = make(0, 1.2);
    // Fills the cache before the timed loop starts, so that this first full formatting is not in
    // the figures.
    cache.pageText(hvapi::web::HistoryTextCache::Candles, hvapi::web::IsoDateTime, first, rows, 1577836800000.0, 12);
    // Unshifted, just the last row differs from the first page, its close going from 1.2 to 1.3.
    // Shifted, row 0 equals the old row 1 and so on up to row 4997; row 4998 is the old last bar
    // with its ordinary close, and row 4999 is a new bar.
    const TACandles again = make(shifted ? 1 : 0, 1.3);
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray text = cache.pageText(hvapi::web::HistoryTextCache::Candles, hvapi::web::IsoDateTime, again,
                                               rows, 1577836800000.0, 12);
        bytes += text.size();
    }
    benchmark::DoNotOptimize(bytes);
    // Read after the loop, so it tells of the last pass.
    state.counters["copied_rows"] = cache.lastCopiedRows();
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_CandlePageAgain)->ArgName("shifted")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The body of /v1/prices for 400 instruments: every quote new (first answer after a tick on
// each) and every quote cached.
void BM_PricesBody(benchmark::State &state)
{
    // The cached run still formats each quote on its first pass. From then on the quotes stay as
    // they are, and that one pass is spread over all iterations.
    const bool cached = state.range(0) != 0;
    QList<hvdata::marketdata::QuoteSnapshot> quotes;
    for (int i = 0; i < 400; ++i)
        quotes.append({QStringLiteral("SYM%1/USD").arg(i), 1577836800000 + i, 1.1 + i * 0.001, 1.1002 + i * 0.001,
                       1.2 + i * 0.001, 1.0 + i * 0.001, 0});
    hvapi::web::PriceJsonCache cache;
    qint64 tick = 0;
    for (auto _ : state) {
        // A new time on each quote in every pass means that no text made in an earlier pass fits.
        if (!cached) {
            for (auto &q : quotes)
                q.time = ++tick;
        }
        QByteArray &body = cache.bodyBuffer();
        // For 400 quotes this asks for 32 + 400 x 128 = 51232 bytes at once, so that the body does
        // not grow step by step while the objects are appended.
        body.reserve(32 + quotes.size() * 128);
        body += "{\"prices\":[";
        for (int i = 0; i < quotes.size(); ++i) {
            if (i > 0)
                body += ',';
            cache.appendPriceObject(body, quotes.at(i), hvapi::web::IsoDateTime, i);
        }
        body += "]}";
        benchmark::DoNotOptimize(body.data());
    }
    state.SetItemsProcessed(state.iterations() * quotes.size());
}
BENCHMARK(BM_PricesBody)->ArgName("cached")->Arg(0)->Arg(1);

// One live tick for 50 streams of two date formats: formatted twice, then handed out.
void BM_TickFanOut(benchmark::State &state)
{
    hvapi::web::PriceJsonCache cache;
    qint64 time = 1577836800000;
    qint64 bytes = 0;
    for (auto _ : state) {
        // A new time each pass makes this a new tick, so text from the pass before cannot be
        // handed out again.
        ++time;
        // Streams 0, 5, 10 and so on up to 45 use format 0, which is 10 of the 50; the other 40
        // use format 1. Everything else is the same within a pass, so just two texts are needed.
        for (int stream = 0; stream < 50; ++stream)
            bytes += cache.tickChunk(QStringLiteral("EUR/USD"), time, 1.12345, 1.12355, stream % 5 == 0 ? 0 : 1).size();
    }
    benchmark::DoNotOptimize(bytes);
    state.SetItemsProcessed(state.iterations() * 50);
}
BENCHMARK(BM_TickFanOut);

// Sixteen client threads each hold one connection and send their requests one after another, the
// next going out when the last is answered. With the argument 4000 that makes 64000 requests. The
// server runs on the benchmark's thread, inside runUntil(), where the probe and the quote changes
// have their timers as well.
void BM_PricesKeepAlive(benchmark::State &state)
{
    const int clients = 16;
    const int instruments = 400;
    const int perClient = int(state.range(0));
    Api api;
    for (int i = 0; i < instruments; ++i) {
        api.mediator.quoteList.append({QStringLiteral("SYM%1/USD").arg(i), 1577836800000 + i, 1.1 + i * 0.001,
                                       1.1002 + i * 0.001, 1.2 + i * 0.001, 1.0 + i * 0.001, 0});
    }
    // Quotes move while clients ask: 500 changes a second, round the instruments.
    int tick = 0;
    QTimer mover;
    // One change every 2 ms goes round 400 instruments, so a given quote moves about every 800 ms.
    mover.setInterval(2);
    QObject::connect(&mover, &QTimer::timeout, &mover, [&] {
        // This runs on the thread that also serves the requests, between its events, so the list
        // needs no lock.
        auto &q = api.mediator.quoteList[tick++ % instruments];
        q.bid += 0.00001;
        q.ask += 0.00001;
        q.time += 1;
    });

    for (auto _ : state) {
        // Each client writes to its own inner vector, and the outer one has its full size before
        // the threads start, so no lock is needed. They are read after the joins.
        std::vector<std::vector<double>> latencies(clients);
        std::atomic<int> remaining(clients);
        std::atomic<int> failures(0);
        LoopProbe probe;
        probe.start();
        mover.start();
        QElapsedTimer wall;
        wall.start();
        std::vector<std::thread> threads;
        for (int c = 0; c < clients; ++c) {
            // The client number is captured by value because the loop goes on changing it while
            // the thread starts. The rest is captured by reference and outlives the threads, which
            // are joined in this same pass.
            threads.emplace_back([&, c] {
                QTcpSocket socket;
                socket.connectToHost(QHostAddress::LocalHost, api.port());
                if (!socket.waitForConnected(5000)) {
                    // A client that cannot connect counts its whole share as failed. It still
                    // lowers the counter before it returns, or runUntil() would wait for ever.
                    failures += perClient;
                    --remaining;
                    return;
                }
                QByteArray buffer;
                QElapsedTimer clock;
                latencies[c].reserve(perClient);
                for (int i = 0; i < perClient; ++i) {
                    clock.start();
                    socket.write("GET /v1/prices HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
                    socket.flush();
                    if (readSizedResponse(socket, buffer) != 200) {
                        // After a failed read the place in the byte stream is unknown, so the
                        // client counts one failure and sends no more on this connection.
                        ++failures;
                        break;
                    }
                    latencies[c].push_back(double(clock.nsecsElapsed()) / 1e6);
                }
                --remaining;
            });
        }
        // The order matters: the loop must serve the clients to their end before join() blocks
        // this thread, and the wall time is taken before the joins.
        runUntil(remaining);
        const double seconds = double(wall.nsecsElapsed()) / 1e9;
        for (auto &t : threads)
            t.join();
        mover.stop();
        probe.stop();

        std::vector<double> all;
        for (const auto &l : latencies)
            all.insert(all.end(), l.begin(), l.end());
        // Only answered requests are in the list, so failures lower the rate instead of adding to
        // it.
        const double rate = double(all.size()) / seconds;
        state.counters["requests_per_s"] = rate;
        state.counters["p50_ms"] = percentile(all, 50);
        state.counters["p99_ms"] = percentile(all, 99);
        state.counters["gui_max_stall_ms"] = probe.max();
        state.counters["gui_max_busy_ms"] = probe.busyMax();
        state.counters["failures"] = failures.load();
        // Milliseconds times 1000 over the answers: 3200 ms for 64000 answers is 50 microseconds
        // each, which the printed line also turns into 64000 / 3.2 = 20000 requests a second. The
        // minimum of 1 avoids dividing by zero when nothing was answered.
        state.counters["server_cpu_us_per_request"] = probe.cpuMs() * 1000.0 / double(qMax<size_t>(1, all.size()));
        std::printf("prices: GUI loop gaps over 16 ms: %d of %d\n", probe.gapsOver(16), probe.gaps());
        std::printf("prices: %d instruments, %d keep-alive clients, %zu requests in %.2f s: %.0f requests/s, "
                    "p50 %.2f ms, p99 %.2f ms; server thread %.1f us CPU per request (at most %.0f requests/s on "
                    "one core); GUI loop p99 %.2f ms, longest stall %.2f ms of which its own work at most %.2f ms; "
                    "%d failures\n",
                    instruments, clients, all.size(), seconds, rate, percentile(all, 50), percentile(all, 99),
                    probe.cpuMs() * 1000.0 / double(qMax<size_t>(1, all.size())),
                    double(all.size()) / (probe.cpuMs() / 1000.0), probe.p99(), probe.max(), probe.busyMax(),
                    failures.load());
    }
}
// One iteration, because the body repeats the request itself and sets up its clients anew each
// time. Real time is used because the work is spread over many threads and much of it is waiting.
BENCHMARK(BM_PricesKeepAlive)->Arg(4000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Counts the chunks of a chunked answer as it streams past, keeping only the unread tail.
struct ChunkCounter
{
    QByteArray pending;
    bool headDone = false;
    int remainingData = 0; // bytes of the current chunk (with its CRLF) still to skip
    int chunks = 0;
    bool ended = false;
    bool broken = false;

    // Takes the answer in pieces of whatever size the socket gives, so a head, a size line or a
    // chunk may be split anywhere between two calls. Bytes that cannot be judged yet stay in
    // pending; chunk data is skipped without being kept.
    void feed(const char *data, int size)
    {
        pending.append(data, size);
        int pos = 0;
        if (!headDone) {
            const int end = pending.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            // Any other status marks the answer as broken, and the caller's read loop stops on
            // that.
            if (!pending.startsWith("HTTP/1.1 200"))
                broken = true;
            headDone = true;
            pos = end + 4;
        }
        while (!ended && !broken) {
            if (remainingData > 0) {
                // A chunk may reach beyond the bytes at hand. What is here is skipped, and the
                // remainder is carried in remainingData to the next call.
                const int skip = qMin(remainingData, pending.size() - pos);
                pos += skip;
                remainingData -= skip;
                if (remainingData > 0)
                    break;
            }
            const int lineEnd = pending.indexOf("\r\n", pos);
            if (lineEnd < 0)
                break;
            bool ok = false;
            // The size line is hexadecimal, so 3e8 stands for 1000 bytes. A line that is not a
            // plain hexadecimal number ends the count as broken.
            const int chunkSize = pending.mid(pos, lineEnd - pos).toInt(&ok, 16);
            if (!ok) {
                broken = true;
                break;
            }
            // Only the zero-size chunk sets ended, so an answer whose connection is cut before it
            // is not taken for a whole one, however many chunks were counted.
            if (chunkSize == 0) {
                ended = true;
                break;
            }
            ++chunks;
            pos = lineEnd + 2;
            // The chunk is counted once its size line is read. For a size of 1000 there are 1002
            // bytes to skip, as the data is followed by its own line end.
            remainingData = chunkSize + 2;
        }
        pending.remove(0, pos);
    }
};

// Twenty client threads download the same candle range at once, each answer on a new connection.
// Completeness is judged by the number of chunks, one to a row, so an answer counts as exact with
// 5000 of them. With the argument 10 there are 200 measured answers.
void BM_CandlesConcurrent(benchmark::State &state)
{
    const int clients = 20;
    const int rounds = int(state.range(0));
    Api api;
    // A count of 5000 is thus put together from five pages, each delivered on an event-loop pass
    // of its own, so the answers of different clients interleave.
    api.mediator.pageSize = 1000;

    // Each client asks for count=5000 in turn, rounds times, all clients at once; the answer's
    // time runs from the connect to its last chunk.
    auto run = [&](int perClient, std::vector<double> &latencies, std::vector<int> &rows, std::atomic<int> &failures) {
        // The clients add to shared lists, so both are changed under this lock; the caller reads
        // them once run() has joined the threads.
        std::mutex results;
        std::atomic<int> remaining(clients);
        std::vector<std::thread> threads;
        for (int c = 0; c < clients; ++c) {
            threads.emplace_back([&] {
                for (int r = 0; r < perClient; ++r) {
                    QTcpSocket socket;
                    QElapsedTimer clock;
                    clock.start();
                    socket.connectToHost(QHostAddress::LocalHost, api.port());
                    if (!socket.waitForConnected(5000)) {
                        ++failures;
                        // A failed connect adds no latency and no row entry, so the printed number
                        // of answers covers just those that got a connection.
                        continue;
                    }
                    socket.write("GET /v1/candles?instrument=EUR%2FUSD&interval=60&count=5000 HTTP/1.1\r\nHost: localhost\r\n\r\n");
                    socket.flush();
                    ChunkCounter counter;
                    char block[64 * 1024];
                    while (!counter.ended && !counter.broken) {
                        // waitForReadyRead() waits for new data, so bytes already buffered are
                        // taken first; waiting with them in hand could cost the full ten seconds
                        // at the end of an answer.
                        if (!socket.bytesAvailable() && !socket.waitForReadyRead(10000))
                            break;
                        const qint64 n = socket.read(block, sizeof block);
                        if (n <= 0)
                            break;
                        counter.feed(block, int(n));
                    }
                    // Taken before the lock, so that waiting for another client's entry is not
                    // part of the latency.
                    const double ms = double(clock.nsecsElapsed()) / 1e6;
                    std::lock_guard<std::mutex> lock(results);
                    latencies.push_back(ms);
                    // A broken or cut-off answer is entered as -1, which keeps it from matching
                    // 5000 whatever it had received.
                    rows.push_back(counter.ended && !counter.broken ? counter.chunks : -1);
                }
                --remaining;
            });
        }
        runUntil(remaining);
        for (auto &t : threads)
            t.join();
    };

    for (auto _ : state) {
        {
            // A first round outside the figures: code and buffers touched once are not growth.
            std::vector<double> ignoredLatencies;
            std::vector<int> ignoredRows;
            std::atomic<int> ignoredFailures(0);
            // One request from each of the 20 clients, run before the probe exists, so its memory
            // and CPU time are in the probe's starting values.
            run(1, ignoredLatencies, ignoredRows, ignoredFailures);
        }
        std::vector<double> latencies;
        std::vector<int> rows;
        std::atomic<int> failures(0);
        LoopProbe probe;
        probe.start();
        run(rounds, latencies, rows, failures);
        probe.stop();

        const int exact = int(std::count(rows.begin(), rows.end(), 5000));
        const double maxMs = latencies.empty() ? 0.0 : *std::max_element(latencies.begin(), latencies.end());
        // All CPU time of the server's thread shared among the answers that got a connection, with
        // at least 1 as divisor so that a run without any does not divide by zero.
        const double cpuPerAnswer = probe.cpuMs() / double(qMax<size_t>(1, rows.size()));
        state.counters["max_ms"] = maxMs;
        state.counters["p50_ms"] = percentile(latencies, 50);
        state.counters["answers_with_5000_rows"] = exact;
        state.counters["memory_growth_MiB"] = probe.growthMiB();
        state.counters["gui_max_stall_ms"] = probe.max();
        state.counters["gui_max_busy_ms"] = probe.busyMax();
        state.counters["server_cpu_ms_per_answer"] = cpuPerAnswer;
        std::printf("candles: GUI loop gaps over 16 ms: %d of %d\n", probe.gapsOver(16), probe.gaps());
        std::printf("candles: %d clients x %d rounds of count=5000 in pages of %d: %d/%zu answers with exactly 5000 rows; "
                    "per answer p50 %.1f ms, p99 %.1f ms, max %.1f ms; server thread %.2f ms CPU per answer; memory "
                    "growth %.1f MiB; GUI loop p99 %.2f ms, longest stall %.2f ms of which its own work at most %.2f ms; "
                    "%d failures\n",
                    clients, rounds, api.mediator.pageSize, exact, rows.size(), percentile(latencies, 50),
                    percentile(latencies, 99), maxMs, cpuPerAnswer, probe.growthMiB(), probe.p99(), probe.max(),
                    probe.busyMax(), failures.load());
    }
}
// The argument is the number of measured rounds for each client; the warming round comes on top of
// it.
BENCHMARK(BM_CandlesConcurrent)->Arg(10)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A local program holding many connections with half-sent requests, on a thread of its own:
// each sends the start of a head and never the rest, and is opened again whenever the server
// closes it.
class HalfSentHolder
{
public:
    // The context object is moved to the new thread, so what is invoked on it runs there and the
    // sockets are made on the thread that serves them. The blocking call returns when all connects
    // have been started, not when they are established; holding() tells how many are. It must be
    // called from another thread than m_thread, or it would wait for itself.
    HalfSentHolder(quint16 port, int connections) : m_port(port), m_connections(connections)
    {
        m_context.moveToThread(&m_thread);
        m_thread.start();
        QMetaObject::invokeMethod(&m_context, [this] { open(); }, Qt::BlockingQueuedConnection);
    }
    ~HalfSentHolder() { stop(); }

    void stop()
    {
        // Makes a second call harmless, as happens when the destructor follows an explicit stop().
        if (!m_thread.isRunning())
            return;
        // Runs on the sockets' own thread. The flag is set before the deletion because closing a
        // socket can report its disconnect, and gone() would then change the list while it is
        // being walked.
        QMetaObject::invokeMethod(&m_context, [this] {
            m_stopping = true;
            qDeleteAll(m_sockets);
            m_sockets.clear();
        }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    // Connections open and holding their half-sent head now.
    int holding() const { return m_holding.load(); }
    // Counts the connections lost and given a successor. It is atomic, like the holding count,
    // because the benchmark reads it while the holder's thread changes it.
    int reopened() const { return m_reopened.load(); }

private:
    void open()
    {
        for (int i = 0; i < m_connections; ++i)
            connectOne();
    }

    void connectOne()
    {
        // The socket has no parent; m_sockets owns it until gone() takes it out or stop() deletes
        // them all.
        auto *socket = new QTcpSocket;
        m_sockets.append(socket);
        QObject::connect(socket, &QAbstractSocket::connected, socket, [this, socket] {
            // The text stops inside a header value and lacks the blank line that ends a head, so
            // the server is left waiting for more.
            socket->write("GET /v1/prices HTTP/1.1\r\nHost: localhost\r\nX-Slow: ");
            // Marks that this socket was counted, so that gone() lowers the count for sockets that
            // got this far and not for failed connects.
            socket->setProperty("holding", true);
            ++m_holding;
        });
        // Whatever the server sends is read and dropped, so that it does not pile up in the
        // socket.
        QObject::connect(socket, &QIODevice::readyRead, socket, [socket] { socket->readAll(); });
        QObject::connect(socket, &QAbstractSocket::disconnected, socket, [this, socket] { gone(socket); });
        // A refused connect reports an error and no disconnect, so it has to be caught here. An
        // error that comes while the socket is still closing is left alone, as the disconnected
        // signal follows.
        QObject::connect(socket, &QAbstractSocket::errorOccurred, socket, [this, socket] {
            if (socket->state() == QAbstractSocket::UnconnectedState)
                gone(socket);
        });
        socket->connectToHost(QHostAddress::LocalHost, m_port);
    }

    void gone(QTcpSocket *socket)
    {
        // One loss can be reported by both signals. The first report takes the socket from the
        // list, so a second finds nothing to remove and returns.
        if (m_stopping || !m_sockets.removeOne(socket))
            return;
        if (socket->property("holding").toBool())
            --m_holding;
        // This is called from one of the socket's own signals, so the deletion has to wait until
        // the event loop is reached again.
        socket->deleteLater();
        // The successor is opened from a zero timer and not from here, so a connect that fails at
        // once cannot call back into gone() deeper and deeper.
        ++m_reopened;
        // Back at once, as a program bent on holding its place would be.
        QTimer::singleShot(0, &m_context, [this] {
            if (!m_stopping)
                connectOne();
        });
    }

    quint16 m_port;
    int m_connections;
    QThread m_thread;
    QObject m_context;
    QList<QTcpSocket *> m_sockets;
    bool m_stopping = false;
    std::atomic<int> m_holding{0};
    std::atomic<int> m_reopened{0};
};

// Normal requests while another local program holds 500 half-sent connections: the share
// answered and their latency. Each request takes a connection of its own, as scripts do.
void BM_HalfSentConnections(benchmark::State &state)
{
    const int held = int(state.range(0));
    const int clients = 4;
    // Four clients with 250 requests each make 1000, so one failed request is 0.1 percent of the
    // share.
    const int perClient = 250;
    Api api;
    for (int i = 0; i < 51; ++i) {
        api.mediator.quoteList.append({QStringLiteral("SYM%1/USD").arg(i), 1577836800000 + i, 1.1 + i * 0.001,
                                       1.1002 + i * 0.001, 1.2 + i * 0.001, 1.0 + i * 0.001, 0});
    }
    for (auto _ : state) {
        std::unique_ptr<HalfSentHolder> holder;
        if (held > 0) {
            holder = std::make_unique<HalfSentHolder>(api.port(), held);
            // Until the holder has as many connections as the server keeps, and then some.
            QElapsedTimer wait;
            wait.start();
            // The server accepts connections just while this loop runs. For 500 held connections
            // the wait ends when 64 are holding, or after 3 seconds if that number is not reached.
            while (wait.elapsed() < 3000 && holder->holding() < std::min(held, 64))
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        std::vector<std::vector<double>> latencies(clients);
        std::atomic<int> remaining(clients);
        std::atomic<int> answered(0);
        std::atomic<int> failed(0);
        std::vector<std::thread> threads;
        QElapsedTimer wall;
        wall.start();
        for (int c = 0; c < clients; ++c) {
            threads.emplace_back([&, c] {
                latencies[c].reserve(perClient);
                for (int i = 0; i < perClient; ++i) {
                    QElapsedTimer clock;
                    // Started before the connect, so the latency includes getting a connection,
                    // which is what the held ones compete for.
                    clock.start();
                    QTcpSocket socket;
                    socket.connectToHost(QHostAddress::LocalHost, api.port());
                    QByteArray buffer;
                    bool ok = socket.waitForConnected(5000);
                    if (ok) {
                        socket.write("GET /v1/prices HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
                        socket.flush();
                        ok = readSizedResponse(socket, buffer) == 200;
                    }
                    if (ok) {
                        ++answered;
                        latencies[c].push_back(double(clock.nsecsElapsed()) / 1e6);
                    } else {
                        // A failure does not end the client: the next request has a new socket and
                        // buffer, so nothing is carried over.
                        ++failed;
                    }
                }
                --remaining;
            });
        }
        runUntil(remaining);
        const double seconds = double(wall.nsecsElapsed()) / 1e9;
        for (auto &t : threads)
            t.join();
        // Both figures are read before the holder is reset, while its connections still stand;
        // without a holder they are 0.
        const int holding = holder ? holder->holding() : 0;
        const int reopened = holder ? holder->reopened() : 0;
        holder.reset();

        std::vector<double> all;
        for (const auto &l : latencies)
            all.insert(all.end(), l.begin(), l.end());
        const int total = clients * perClient;
        // The share is taken over all planned requests and not over those that got a connection.
        const double share = 100.0 * double(answered.load()) / double(total);
        state.counters["answered_percent"] = share;
        state.counters["p50_ms"] = percentile(all, 50);
        state.counters["p99_ms"] = percentile(all, 99);
        state.counters["failures"] = failed.load();
        std::printf("half-sent: %d connections held by another program (%d holding at the end, %d reopened after "
                    "being closed); %d of %d normal requests answered (%.1f %%) in %.2f s, p50 %.2f ms, p99 %.2f ms\n",
                    held, holding, reopened, answered.load(), total, share, seconds, percentile(all, 50),
                    percentile(all, 99));
    }
}
// The run with 0 held connections is the baseline that the run with 500 is compared with.
BENCHMARK(BM_HalfSentConnections)->ArgName("held")->Arg(0)->Arg(500)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The stream clients, on a thread of their own. Each checks that every tick it should get comes,
// once and in order, and notes when heartbeats arrive.
class StreamReaders
{
public:
    struct Stream
    {
        QTcpSocket *socket = nullptr;
        QByteArray buffer;
        bool filtered = false;
        bool headDone = false;
        // The number the next tick should carry. The benchmark sends a running number as the bid,
        // starting at 0.
        qint64 nextSequence = 0;
        int ticks = 0;
        int outOfOrder = 0;
        std::vector<double> heartbeats; // seconds on the shared clock
        bool disconnected = false;
        bool ended = false;
    };

    // The shared clock is started before the thread and is only read afterwards, so both threads
    // can use now(). The call to open() blocks until all sockets are connected or have timed out
    // and their requests are written.
    StreamReaders(quint16 port, int streams, int step) : m_port(port), m_streams(streams), m_step(step)
    {
        m_clock.start();
        m_context.moveToThread(&m_thread);
        m_thread.start();
        QMetaObject::invokeMethod(&m_context, [this] { open(); }, Qt::BlockingQueuedConnection);
    }

    ~StreamReaders() { stop(); }

    // Closes every socket and ends the thread; the results are then safe to read here.
    void stop()
    {
        // Allows the destructor to follow an explicit stop().
        if (!m_thread.isRunning())
            return;
        // The sockets are deleted on the thread they belong to, while its event loop still runs.
        // After wait() no other thread touches the results.
        QMetaObject::invokeMethod(&m_context, [this] { close(); }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    int ended() const { return m_ended.load(); }
    double now() const { return double(m_clock.nsecsElapsed()) / 1e9; }
    // Read only after stop().
    const std::vector<Stream> &streams() const { return m_data; }

private:
    void open()
    {
        // Sized once, before the first connection; the handlers find their entry by index, so the
        // vector must not shrink while sockets live.
        m_data.resize(size_t(m_streams));
        for (int i = 0; i < m_streams; ++i) {
            Stream &s = m_data[size_t(i)];
            // Odd streams ask for one instrument and even ones for all, which makes 25 of each for
            // 50 streams.
            s.filtered = i % 2 == 1;
            s.socket = new QTcpSocket;
            QObject::connect(s.socket, &QIODevice::readyRead, s.socket, [this, i] { read(m_data[size_t(i)]); });
            s.socket->connectToHost(QHostAddress::LocalHost, m_port);
            // The benchmark's thread, which runs the server, is blocked in the constructor
            // meanwhile. The connect can still complete, because the kernel finishes it from the
            // listening socket's queue before the server accepts it.
            s.socket->waitForConnected(5000);
            // Every fifth stream asks for UNIX times: both formats are in play.
            const QByteArray format = i % 5 == 0 ? "X-Accept-Datetime-Format: UNIX\r\n" : "";
            s.socket->write("GET /v1/stream/prices?includeSnapshot=false" + QByteArray(s.filtered ? "&instruments=EUR%2FUSD" : "")
                            + " HTTP/1.1\r\nHost: localhost\r\n" + format + "\r\n");
        }
        m_stuck = new QTcpSocket;
        // With an unlimited buffer Qt would go on taking data from the kernel although nobody
        // reads it. A limit of one byte leaves the rest in the kernel, whose receive window fills
        // up, and the server's writes to this client back up.
        m_stuck->setReadBufferSize(1);
        m_stuck->connectToHost(QHostAddress::LocalHost, m_port);
        m_stuck->waitForConnected(5000);
        m_stuck->write("GET /v1/stream/prices?includeSnapshot=false HTTP/1.1\r\nHost: localhost\r\n\r\n");
    }

    void close()
    {
        // The entries stay in m_data with their counts for streams(); their socket pointers must
        // not be used after this.
        for (Stream &s : m_data)
            delete s.socket;
        delete m_stuck;
    }

    // Puts the stream together from pieces of any size. Whole chunks go to handle() one by one,
    // and an unfinished one stays in the buffer for the next call.
    void read(Stream &s)
    {
        s.buffer += s.socket->readAll();
        if (!s.headDone) {
            const int end = s.buffer.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            s.buffer.remove(0, end + 4);
            s.headDone = true;
        }
        int pos = 0;
        for (;;) {
            const int lineEnd = s.buffer.indexOf("\r\n", pos);
            if (lineEnd < 0)
                break;
            const int size = s.buffer.mid(pos, lineEnd - pos).toInt(nullptr, 16);
            if (size == 0) {
                // The end is accepted when the blank line after the zero size has come too, so a
                // last chunk split between two reads is completed by a later call. The flag keeps
                // one stream from being counted twice.
                if (s.buffer.size() >= lineEnd + 4 && !s.ended) {
                    s.ended = true;
                    ++m_ended;
                    pos = lineEnd + 4;
                }
                break;
            }
            // The size line, the data and the line end after it must all be here. For a size of 1a
            // that is 26 bytes of data and 2 more.
            if (s.buffer.size() < lineEnd + 2 + size + 2)
                break;
            handle(s, s.buffer.mid(lineEnd + 2, size));
            pos = lineEnd + 2 + size + 2;
        }
        // Removed once after the loop and not after each chunk, which would move the remaining
        // bytes every time.
        s.buffer.remove(0, pos);
    }

    void handle(Stream &s, const QByteArray &json)
    {
        if (json.startsWith("{\"tick\":")) {
            // The key with its quotes and colon is 6 characters long, and the number runs to the
            // next comma. It is read as an integer, so the check relies on whole bids being
            // written without a decimal point.
            const int at = json.indexOf("\"bid\":") + 6;
            const qint64 sequence = json.mid(at, json.indexOf(',', at) - at).toLongLong();
            if (sequence != s.nextSequence)
                ++s.outOfOrder;
            // A filtered stream gets every 20th update, so it expects 0, 20, 40 and so on; the
            // others expect 0, 1, 2. The next number follows from the one received, so a single
            // lost tick counts as one error and not as an error on every later tick.
            s.nextSequence = sequence + (s.filtered ? m_step : 1);
            ++s.ticks;
        } else if (json.startsWith("{\"heartbeat\":")) {
            s.heartbeats.push_back(now());
        } else if (json.startsWith("{\"disconnect\":")) {
            s.disconnected = true;
        }
    }

    quint16 m_port;
    int m_streams;
    int m_step;
    QThread m_thread;
    QObject m_context;
    QElapsedTimer m_clock;
    std::vector<Stream> m_data;
    QTcpSocket *m_stuck = nullptr;
    std::atomic<int> m_ended{0};
};

// Fifty reading streams and one that does not read are opened, then prices flow at a fixed rate
// while the probe times the server's loop. Shutting the server down ends the streams, and what
// each received is compared with the number sent. The readers' results may be read only after
// stop().
void BM_PriceStreams(benchmark::State &state)
{
    const int streams = 50;
    const int symbols = 20; // EUR/USD is every 20th update
    const int rate = 500;
    // The environment variable, when set, takes the place of the registered length of the run.
    const int seconds = qEnvironmentVariableIsSet("VANTOREL_BENCH_STREAM_SECONDS")
                            ? qEnvironmentVariableIntValue("VANTOREL_BENCH_STREAM_SECONDS")
                            : int(state.range(0));
    Api api;
    QStringList names;
    for (int i = 0; i < symbols; ++i)
        names << (i == 0 ? QStringLiteral("EUR/USD") : QStringLiteral("SYM%1/USD").arg(i));

    for (auto _ : state) {
        auto readers = std::make_unique<StreamReaders>(api.port(), streams, symbols);
        {
            QEventLoop wait;
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, &wait, [&] {
                // All 50 readers and the one that does not read must be open before the first
                // price, or a late stream would miss ticks and look incomplete. The loop gives up
                // after ten seconds.
                if (api.factory.openStreams() == streams + 1)
                    wait.quit();
            });
            poll.start(5);
            QTimer::singleShot(10000, &wait, &QEventLoop::quit);
            wait.exec();
        }
        // Taken from the readers' clock, since the heartbeats are stamped with it and the first
        // gap is measured from here.
        const double opened = readers->now();
        const int openedStreams = api.factory.openStreams();

        LoopProbe probe;
        probe.start();
        qint64 sent = 0;
        double droppedAt = -1.0;
        QElapsedTimer clock;
        clock.start();
        QTimer emitter;
        emitter.setTimerType(Qt::PreciseTimer);
        emitter.setInterval(2);
        QObject::connect(&emitter, &QTimer::timeout, &emitter, [&] {
            // Catch up to the rate however late the timer fires.
            const qint64 due = clock.elapsed() * rate / 1000;
            // If the timer fires first at 100 ms, 50 updates are due and numbers 0 to 49 go out at
            // once. The bid is the running number that the readers check, and the name goes round
            // the 20 symbols, so EUR/USD has the numbers 0, 20, 40.
            for (; sent < due; ++sent)
                api.mediator.price(names.at(int(sent % symbols)), double(sent), double(sent) + 0.5, 1577836800000 + sent);
            // The count falling from 51 to 50 is taken as the server letting go of the client that
            // does not read. The time is noted once, to within a timer tick, and stays at -1 if it
            // does not happen.
            if (droppedAt < 0 && api.factory.openStreams() == streams)
                droppedAt = double(clock.elapsed()) / 1000.0;
        });
        emitter.start();
        {
            QEventLoop run;
            QTimer::singleShot(seconds * 1000, &run, &QEventLoop::quit);
            run.exec();
        }
        emitter.stop();
        // Noted before the shutdown, so that memory used for ending the streams is not counted as
        // growth under load.
        const double runMiB = probe.peakMiB();
        api.server.shutdown();
        {
            QEventLoop wait;
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, &wait, [&] {
                // Each reader's end is counted on the readers' thread, but the server has to send
                // it from this one, so the event loop runs until all 50 are in or ten seconds have
                // passed.
                if (readers->ended() == streams)
                    wait.quit();
            });
            poll.start(5);
            QTimer::singleShot(10000, &wait, &QEventLoop::quit);
            wait.exec();
        }
        probe.stop();
        const int ended = readers->ended();
        // Must come before streams() is used: it ends the thread that writes to the entries.
        readers->stop();
        const std::vector<StreamReaders::Stream> &data = readers->streams();

        // Rounded up, because number 0 already belongs to EUR/USD: 30000 updates contain 1500 of
        // them, and 30001 contain 1501.
        const qint64 filteredExpected = (sent + symbols - 1) / symbols;
        int complete = 0;
        int disorder = 0;
        // The minima start far above any real gap, so a value of 1e9 in the output means that no
        // such heartbeat came.
        double minBeat = 1e9, maxBeat = 0, firstBeat = 1e9, lastFirstBeat = 0;
        for (const auto &s : data) {
            const qint64 expected = s.filtered ? filteredExpected : sent;
            // A stream is complete when it has the full number of ticks, none out of order, the
            // disconnect message and the closing chunk. The count alone would not show a swap, and
            // the order alone would not show ticks missing at the end.
            if (s.ticks == expected && s.outOfOrder == 0 && s.disconnected && s.ended)
                ++complete;
            disorder += s.outOfOrder;
            for (size_t i = 0; i < s.heartbeats.size(); ++i) {
                // The first gap runs from the moment all streams were open, not from the opening
                // of this one, so it is kept apart from the gaps between heartbeats.
                const double gap = s.heartbeats[i] - (i == 0 ? opened : s.heartbeats[i - 1]);
                if (i == 0) {
                    firstBeat = std::min(firstBeat, gap);
                    lastFirstBeat = std::max(lastFirstBeat, gap);
                } else {
                    minBeat = std::min(minBeat, gap);
                    maxBeat = std::max(maxBeat, gap);
                }
            }
        }
        state.counters["gui_p99_ms"] = probe.p99();
        state.counters["gui_max_ms"] = probe.max();
        state.counters["gui_max_busy_ms"] = probe.busyMax();
        state.counters["complete_streams"] = complete;
        state.counters["heartbeat_min_s"] = minBeat;
        state.counters["heartbeat_max_s"] = maxBeat;
        state.counters["non_reader_dropped_s"] = droppedAt;
        state.counters["memory_growth_MiB"] = runMiB - probe.baseMiB();
        std::printf("streams: GUI loop gaps over 20 ms: %d of %d\n", probe.gapsOver(20), probe.gaps());
        std::printf("streams: %d opened (+1 that never reads), %lld updates at %d/s for %d s; %d/%d streams got every "
                    "tick in order and the disconnect (%d out of order), %d ended; heartbeat gaps %.2f..%.2f s (first "
                    "after %.2f..%.2f s); non-reader dropped after %.1f s; GUI loop p99 %.2f ms, longest %.2f ms of "
                    "which its own work at most %.2f ms; memory %.1f MiB at start, %.1f MiB peak\n",
                    openedStreams - 1, static_cast<long long>(sent), rate, seconds, complete, streams, disorder, ended,
                    minBeat, maxBeat, firstBeat, lastFirstBeat, droppedAt, probe.p99(), probe.max(), probe.busyMax(),
                    probe.baseMiB(), runMiB);
        readers.reset();
    }
}
BENCHMARK(BM_PriceStreams)->Arg(60)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The load average of the last minute, as /proc/loadavg gives it; -1 where it cannot be read.
double loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return -1.0;
    return file.readAll().split(' ').value(0).toDouble();
}

// Clients that read a history answer at a few kilobytes a second through a small receive
// buffer, on threads of their own, until told to stop.
class SlowHistoryReaders
{
public:
    // The threads start in the constructor's body, after all members have been initialised, as
    // they use the stop flag and the byte count straight away.
    SlowHistoryReaders(quint16 port, const QByteArray &target, int count)
    {
        for (int i = 0; i < count; ++i)
            m_threads.emplace_back([this, port, target] { read(port, target); });
    }
    ~SlowHistoryReaders()
    {
        // The flag has to be set before the joins. A reader looks at it once per round, so it can
        // take up to the 300 ms receive timeout and the 250 ms pause to end.
        m_stop = true;
        for (auto &t : m_threads)
            t.join();
    }
    qint64 bytesRead() const { return m_read.load(); }

private:
    void read(quint16 port, const QByteArray &target)
    {
#ifdef __linux__
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // The size is set before connect() because the receive window is settled when the
        // connection is made. The small buffer keeps the kernel from taking in much of the answer
        // on the reader's behalf.
        const int small = 4096;
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        // Without a timeout of 300 ms a reader that gets no data would stay in recv() and not see
        // the stop flag.
        timeval timeout{0, 300000};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
            const QByteArray request = "GET " + target + " HTTP/1.1\r\nHost: localhost\r\n\r\n";
            // MSG_NOSIGNAL makes a closed connection an error return; otherwise the signal it
            // raises would end the whole benchmark process.
            if (::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL) == request.size()) {
                char block[1024];
                while (!m_stop) {
                    const ssize_t n = ::recv(fd, block, sizeof block, 0);
                    // Zero means that the server has closed the connection. A negative result, as
                    // a timeout gives, adds nothing and the reader tries again.
                    if (n == 0)
                        break;
                    if (n > 0)
                        m_read += n;
                    // 1 kB every 250 ms: 4 kB/s.
                    std::this_thread::sleep_for(std::chrono::milliseconds(250));
                }
            }
        }
        ::close(fd);
#else
        // Without the Linux socket calls the thread ends at once and the byte count stays 0.
        Q_UNUSED(port)
        Q_UNUSED(target)
#endif
    }

    std::vector<std::thread> m_threads;
    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_read{0};
};

// Four clients read the widest range of minute candles at a few kB/s for 20 s
// (BENCH_SLOW_SECONDS changes it), through the broker session, its history handler and the
// mediator over the simulated broker, while another client asks for /v1/prices every 50 ms:
// the process's memory growth (at its peak, and once the readers have gone) and the latency of
// /v1/prices meanwhile.
void BM_SlowHistoryReaders(benchmark::State &state)
{
    ensureApplication();
    const int readers = int(state.range(0));
    const int seconds = qEnvironmentVariableIntValue("BENCH_SLOW_SECONDS") > 0 ? qEnvironmentVariableIntValue("BENCH_SLOW_SECONDS")
                                                                                : 20;
    simbroker::SimConfig config;
    QString error;
    // The scenario file is found through the source directory compiled in, so the working
    // directory does not matter. A file that cannot be loaded skips the benchmark with the
    // loader's message.
    if (!simbroker::SimConfig::load(QStringLiteral(VANTOREL_SOURCE_DIR "/share/simbroker/simbroker.json"), &config, &error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    ApiOverSimBroker api(config, 0);
    QBrokerConnect *facade = api.facade.get();
    hvapi::web::PriceStreamServer &server = api.server;
    bool loaded = false;
    QObject::connect(facade, &QBrokerConnect::tablesLoaded, facade, [&] { loaded = true; });
    facade->login();
    QElapsedTimer wait;
    wait.start();
    // Login goes on through events on this thread, so the loop has to run until the tables are
    // loaded; after ten seconds the benchmark is skipped instead.
    while (!loaded && wait.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    qunsetenv("VANTOREL_WEBQUERY_PORT");
    if (!loaded || !server.start()) {
        state.SkipWithError("no broker session or no server");
        return;
    }
    const quint16 port = server.serverPort();
    const QByteArray target =
        "/v1/candles?instrument=EUR%2FUSD&interval=60&start=1970-01-01T00:00:00Z&end=9999-12-31T23:59:59Z";

    for (auto _ : state) {
        // The baseline is taken after login and server start, so their memory is not part of the
        // growth.
        const double before = residentMiB();
        double peak = before;
        std::vector<double> latencies;
        std::atomic<bool> stop(false);
        std::atomic<int> failures(0);
        qint64 read = 0;
        {
            // Lives in a block of its own, so that its destructor disconnects the readers before
            // the memory left behind is measured.
            SlowHistoryReaders slow(port, target, readers);
            std::thread prober([&] {
                QTcpSocket socket;
                QByteArray buffer;
                while (!stop) {
                    // The connection is kept between requests and made anew once it is lost; a
                    // failed connect counts as a failure and is tried again.
                    if (socket.state() != QAbstractSocket::ConnectedState) {
                        socket.abort();
                        socket.connectToHost(QHostAddress::LocalHost, port);
                        if (!socket.waitForConnected(5000)) {
                            ++failures;
                            continue;
                        }
                    }
                    // Started after any reconnect, so the latency is that of the request alone.
                    QElapsedTimer request;
                    request.start();
                    socket.write("GET /v1/prices HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
                    socket.flush();
                    if (readSizedResponse(socket, buffer) == 200)
                        latencies.push_back(double(request.nsecsElapsed()) / 1e6);
                    else
                        ++failures;
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                }
            });
            QElapsedTimer run;
            run.start();
            // This loop serves both the slow readers and the prober, and each pass also samples
            // the memory, so a peak within a single pass can be missed.
            while (run.elapsed() < seconds * 1000) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
                peak = std::max(peak, residentMiB());
            }
            stop = true;
            prober.join();
            // Has to be read before the block ends, since the count goes away with the readers.
            read = slow.bytesRead();
        }
        // The readers have gone: what they held should go with them.
        QElapsedTimer settle;
        // The server learns of the closed connections through events, so the loop runs on for two
        // seconds before the memory is read again.
        settle.start();
        while (settle.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        const double after = residentMiB();
        const double load = loadAverage();
        state.counters["rss_growth_peak_MiB"] = peak - before;
        state.counters["rss_growth_after_MiB"] = after - before;
        state.counters["prices_p50_ms"] = percentile(latencies, 50);
        state.counters["prices_p99_ms"] = percentile(latencies, 99);
        state.counters["prices_answered"] = double(latencies.size());
        state.counters["prices_failed"] = failures.load();
        state.counters["load_average"] = load;
        std::printf("slow readers: %d clients read %.1f kB of the widest m1 range in %d s; memory %.1f MiB before, "
                    "growth %.1f MiB at the peak and %.1f MiB after they left; /v1/prices answered %zu times "
                    "(%d failed), p50 %.2f ms, p99 %.2f ms; load average %.2f\n",
                    readers, double(read) / 1024.0, seconds, before, peak - before, after - before, latencies.size(),
                    failures.load(), percentile(latencies, 50), percentile(latencies, 99), load);
    }
}
BENCHMARK(BM_SlowHistoryReaders)->Arg(4)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef __linux__
// Another local program flooding the server with connections that never complete a request:
// some send the start of a head and never the rest, the others send nothing. Each is opened
// again at once when the server closes it. Raw non-blocking sockets on one epoll thread, so
// that ten thousand of them cost the flooder little.
class ConnectionFlood
{
public:
    // The thread is started in the body and not in the initialiser list, because run() uses the
    // epoll descriptor and the slot table, which are declared after m_thread and would not be
    // initialised yet.
    ConnectionFlood(quint16 port, int halfSent, int idle) : m_port(port)
    {
        m_thread = std::thread([this, halfSent, idle] { run(halfSent, idle); });
    }
    ~ConnectionFlood() { stop(); }

    void stop()
    {
        // The thread sees the flag at the latest when its 20 ms wait ends. Once joined it is no
        // longer joinable, so the destructor can call this again.
        m_stopping = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    // Connections established now, and how many the server has closed.
    int open() const { return m_open.load(); }
    int reopened() const { return m_reopened.load(); }

private:
    // What is known of one descriptor; the table is indexed by the descriptor's number. An entry
    // that is not used belongs to no socket of the flood.
    struct Slot
    {
        bool used = false;
        bool halfSent = false;
        bool connected = false;
    };

    void run(int halfSent, int idle)
    {
        m_epoll = epoll_create1(EPOLL_CLOEXEC);
        // Sockets that could not be made (descriptors run out) are tried again on each pass.
        int missingHalfSent = halfSent;
        int missingIdle = idle;
        std::vector<epoll_event> events(1024);
        while (!m_stopping.load()) {
            // Half-sent connections are made first. When connectOne() fails the loop stops trying,
            // and what is still missing waits for the next pass.
            while (missingHalfSent > 0 && connectOne(true))
                --missingHalfSent;
            while (missingIdle > 0 && connectOne(false))
                --missingIdle;
            // The 20 ms limit brings the thread back to the stop flag and to the missing
            // connections even when no socket has anything to report.
            const int n = epoll_wait(m_epoll, events.data(), int(events.size()), 20);
            for (int i = 0; i < n; ++i) {
                const int fd = events[size_t(i)].data.fd;
                const uint32_t what = events[size_t(i)].events;
                Slot &slot = m_slots[size_t(fd)];
                if (!slot.used)
                    continue;
                if (!slot.connected && (what & EPOLLOUT) && !(what & (EPOLLERR | EPOLLHUP))) {
                    int error = 0;
                    socklen_t size = sizeof error;
                    // A non-blocking connect reports its end by becoming writable, whether it
                    // worked or not; the pending error tells which.
                    getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
                    if (error != 0) {
                        reopen(fd);
                        continue;
                    }
                    slot.connected = true;
                    ++m_open;
                    if (slot.halfSent) {
                        // The head breaks off inside a header value, and the length leaves out the
                        // string's closing zero, so that just the text is sent.
                        static const char head[] = "GET /v1/prices HTTP/1.1\r\nHost: localhost\r\nX-Slow: ";
                        (void)::send(fd, head, sizeof head - 1, MSG_NOSIGNAL);
                    }
                    epoll_event change{};
                    // Write readiness is no longer asked for. A connected socket with nothing to
                    // send is writable nearly all the time, and epoll would wake the thread again
                    // and again for it.
                    change.events = EPOLLIN | EPOLLRDHUP;
                    change.data.fd = fd;
                    epoll_ctl(m_epoll, EPOLL_CTL_MOD, fd, &change);
                    continue;
                }
                if (what & (EPOLLERR | EPOLLHUP | EPOLLRDHUP)) {
                    reopen(fd);
                    continue;
                }
                if (what & EPOLLIN) {
                    // The data is read and dropped. If more than one block is waiting, epoll
                    // reports the socket again on the next wait.
                    char block[4096];
                    const ssize_t got = ::recv(fd, block, sizeof block, 0);
                    // Zero is the server's close. Having nothing to read at the moment is no loss
                    // of the connection, so those two errors are let pass.
                    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK))
                        reopen(fd);
                }
            }
        }
        // The thread that opened the sockets closes them after its loop has ended, so no event can
        // refer to a closed one.
        for (size_t fd = 0; fd < m_slots.size(); ++fd) {
            if (m_slots[fd].used)
                ::close(int(fd));
        }
        ::close(m_epoll);
    }

    bool connectOne(bool halfSent)
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(m_port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // A non-blocking connect normally returns with EINPROGRESS and is finished by the event
        // loop in run(); any other error gives the descriptor back at once.
        if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 && errno != EINPROGRESS) {
            ::close(fd);
            return false;
        }
        // Grown with 1024 entries to spare, so descriptor 2000 makes the table 3024 long. Growing
        // can move the table, so a reference to a slot must not be used after a call to this
        // method.
        if (size_t(fd) >= m_slots.size())
            m_slots.resize(size_t(fd) + 1024);
        m_slots[size_t(fd)] = Slot{true, halfSent, false};
        epoll_event event{};
        event.events = EPOLLOUT | EPOLLIN | EPOLLRDHUP;
        event.data.fd = fd;
        epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &event);
        return true;
    }

    void reopen(int fd)
    {
        Slot &slot = m_slots[size_t(fd)];
        // Copied out first, because the slot is cleared below and the new connection may get the
        // same descriptor and write to the same entry.
        const bool halfSent = slot.halfSent;
        // A connect that failed was not counted as open, so only an established connection lowers
        // the count.
        if (slot.connected)
            --m_open;
        slot = Slot();
        epoll_ctl(m_epoll, EPOLL_CTL_DEL, fd, nullptr);
        ::close(fd);
        ++m_reopened;
        // Back at once, as a program bent on holding its places would be.
        connectOne(halfSent);
    }

    quint16 m_port;
    std::thread m_thread;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_open{0};
    std::atomic<int> m_reopened{0};
    int m_epoll = -1;
    std::vector<Slot> m_slots;
};

// Raises the limit on open descriptors as far as the system allows; returns the limit.
int raiseDescriptorLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 1024;
    // A process may raise its own soft limit up to the hard one without special rights. The limit
    // is read again afterwards, so the result is what holds and not what was asked for.
    if (limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
        getrlimit(RLIMIT_NOFILE, &limit);
    }
    // Held to 1048576, which fits an int even where the system reports a larger limit or none.
    return limit.rlim_cur == RLIM_INFINITY ? 1 << 20 : int(std::min<rlim_t>(limit.rlim_cur, 1 << 20));
}

// A normal keep-alive client asking for /v1/prices as fast as it is answered while another
// local program floods the server with connections that never complete a request (200
// half-sent, 10,000 idle; arguments 0 and 0: no flood). The client's requests a second and its
// latency, a closed connection and the new one it then needs included; and how often its
// connection was closed under it. BENCH_FLOOD_SECONDS sets the measuring time (default 10).
void BM_ConnectionFlood(benchmark::State &state)
{
    // Both ends of each connection are in this process, so the limit bounds the flood: with 4096
    // descriptors and 200 half-sent connections, 4096 - 200 - 1024 = 2872 idle ones are opened in
    // place of 10000.
    const int limit = raiseDescriptorLimit();
    const int halfSent = int(state.range(0));
    // Room for the server's side of its connections and the process's own descriptors.
    const int idle = std::max(0, std::min(int(state.range(1)), limit - halfSent - 1024));
    const int seconds = qEnvironmentVariableIsSet("BENCH_FLOOD_SECONDS") ? qEnvironmentVariableIntValue("BENCH_FLOOD_SECONDS") : 10;
    Api api;
    for (int i = 0; i < 51; ++i) {
        api.mediator.quoteList.append({QStringLiteral("SYM%1/USD").arg(i), 1577836800000 + i, 1.1 + i * 0.001,
                                       1.1002 + i * 0.001, 1.2 + i * 0.001, 1.0 + i * 0.001, 0});
    }
    for (auto _ : state) {
        std::unique_ptr<ConnectionFlood> flood;
        if (halfSent + idle > 0) {
            flood = std::make_unique<ConnectionFlood>(api.port(), halfSent, idle);
            // Until the server is full and the flood turns over its places.
            QElapsedTimer wait;
            wait.start();
            // The connections are accepted on this thread, so the two seconds are spent in its
            // event loop and not asleep.
            while (wait.elapsed() < 2000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        // What was closed and opened again while the flood built up is taken off later, so the
        // turnover covers the measured time alone.
        const int reopenedBefore = flood ? flood->reopened() : 0;
        std::vector<double> latencies;
        latencies.reserve(size_t(seconds) * 50000);
        std::atomic<int> remaining(1);
        std::atomic<int> closedUnder(0);
        std::atomic<int> failed(0);
        QElapsedTimer wall;
        wall.start();
        std::thread client([&] {
            QTcpSocket socket;
            QByteArray buffer;
            // The buffer is emptied together with the connection, since part of an old answer in
            // it would be read as the start of the next one.
            auto connectAgain = [&] {
                socket.abort();
                buffer.clear();
                socket.connectToHost(QHostAddress::LocalHost, api.port());
                return socket.waitForConnected(10000);
            };
            bool connected = connectAgain();
            QElapsedTimer clock;
            while (wall.elapsed() < seconds * 1000) {
                // Started once per request and not per attempt, so the latency contains the lost
                // connections and the new ones made for it.
                clock.start();
                // Up to 20 attempts are made for one request, and none begins later than ten
                // seconds after the planned end, so a server that no longer answers cannot keep
                // the client for ever.
                bool answered = false;
                // A request whose connection is closed under it is sent again on a new one.
                for (int attempt = 0; attempt < 20 && !answered && wall.elapsed() < (seconds + 10) * 1000; ++attempt) {
                    if (!connected || socket.state() != QAbstractSocket::ConnectedState) {
                        // Here the connection was lost between two requests. After a loss during a
                        // request the flag is already false and the loss has been counted below,
                        // so it is not counted twice.
                        if (connected)
                            ++closedUnder;
                        connected = connectAgain();
                        if (!connected)
                            continue;
                    }
                    socket.write("GET /v1/prices HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
                    socket.flush();
                    answered = readSizedResponse(socket, buffer) == 200;
                    if (!answered) {
                        ++closedUnder;
                        connected = false;
                    }
                }
                // With all its attempts used up, the client counts one failure and ends, and the
                // rate is then taken over the time that really passed.
                if (!answered) {
                    ++failed;
                    break;
                }
                latencies.push_back(double(clock.nsecsElapsed()) / 1e6);
            }
            --remaining;
        });
        runUntil(remaining);
        const double elapsed = double(wall.nsecsElapsed()) / 1e9;
        client.join();
        const int open = flood ? flood->open() : 0;
        // Connections closed by the server and opened again since the measuring began; the flood
        // must still exist here, so this comes before the reset.
        const int turnover = flood ? flood->reopened() - reopenedBefore : 0;
        flood.reset();

        const double rate = double(latencies.size()) / elapsed;
        state.counters["requests_per_s"] = rate;
        state.counters["p50_ms"] = percentile(latencies, 50);
        state.counters["p99_ms"] = percentile(latencies, 99);
        state.counters["connections_closed_under_it"] = closedUnder.load();
        state.counters["failures"] = failed.load();
        std::printf("flood: %d half-sent and %d idle connections (%d established at the end, %d closed by the server "
                    "and opened again while measuring); one keep-alive client: %zu requests in %.2f s, %.0f requests/s, "
                    "p50 %.2f ms, p99 %.2f ms, its connection closed under it %d times, %d failures; load average %.2f\n",
                    halfSent, idle, open, turnover, latencies.size(), elapsed, rate, percentile(latencies, 50),
                    percentile(latencies, 99), closedUnder.load(), failed.load(), loadAverage());
    }
}
// The first pair of arguments runs without a flood and gives the figures to set the second
// against.
BENCHMARK(BM_ConnectionFlood)
    ->ArgNames({"halfSent", "idle"})
    ->Args({0, 0})
    ->Args({200, 10000})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
#endif

} // namespace

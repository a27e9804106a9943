// The account statement at scale: a generated statement of 60,000 activity rows and 20,000
// closed trades (about 30 MB) read off the GUI thread into the trade-analysis window, the
// parser alone over statements of about 30 MB and 200 MB, each analysis plot over it, and the
// quotes export of 100,000 ticks in pages of 300. Reports the time, the longest the GUI thread
// went without processing events, and the peak memory.

#include "marketdata/IPriceHistoryMediator.h"
#include "platform/simbroker/AccountStatement.h"
#include "platform/simbroker/SimClock.h"
#include "platform/simbroker/StatementWriter.h"
#include "reports/AccountActivityModel.h"
#include "reports/ClosedTradeModel.h"
#include "reports/HistoricalQuotesDownload.h"
#include "reports/QFCReport.h"
#include "reports/ReportParseChannel.h"
#include "reports/ReportParser.h"
#include "reports/ReportAnalyticDownloader.h"
#include "reports/ReportPlot.h"
#include "reports/TradeAnalysisMainWindow.h"
#include "session/OleDate.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cstdlib>
#include <memory>
#include <sys/resource.h>
#include <random>

namespace {

// The default size of a generated statement. generateStatement() makes as many deposits and
// withdrawals as the difference of the two numbers, here 40,000.
constexpr int kActivityRows = 60000;
constexpr int kClosedTrades = 20000;

// Times every event the GUI thread handles (outermost ones), and names the longest.
class TimingApplication : public QApplication
{
public:
    using QApplication::QApplication;

    // A handler that sends events or runs its own loop comes back in here before it returns. That
    // inner time counts towards the outer event, which is what keeps the GUI waiting.
    bool notify(QObject *receiver, QEvent *event) override
    {
        if (m_depth > 0 || QThread::currentThread() != thread()) {
            ++m_depth;
            const bool r = QApplication::notify(receiver, event);
            --m_depth;
            return r;
        }
        ++m_depth;
        QElapsedTimer t;
        t.start();
        const bool r = QApplication::notify(receiver, event);
        const qint64 ns = t.nsecsElapsed();
        --m_depth;
        if (ns > m_longestNs) {
            m_longestNs = ns;
            m_longestWhat = QStringLiteral("%1 event %2").arg(QLatin1String(receiver->metaObject()->className())).arg(int(event->type()));
        }
        return r;
    }
    void resetLongest() { m_longestNs = 0; m_longestWhat.clear(); }
    double longestMs() const { return double(m_longestNs) / 1e6; }
    QString longestWhat() const { return m_longestWhat; }

private:
    int m_depth = 0;
    qint64 m_longestNs = 0;
    QString m_longestWhat;
};

// The cast holds only in the benchmark process, where main() makes a TimingApplication. The
// --generate child has a plain QCoreApplication and must not call this.
TimingApplication *timingApp() { return static_cast<TimingApplication *>(QCoreApplication::instance()); }

// The longest gap between two turns of the GUI thread's event loop while it lives.
class StallWatch
{
public:
    // Asks for a timeout every millisecond and records the time since the one before. If a handler
    // blocks the thread for 40 ms, the next timeout comes late and restart() returns at least 40.
    // It needs a running event loop on the thread that made it.
    StallWatch()
    {
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_max = std::max(m_max, m_clock.restart());
        });
        m_clock.start();
        m_timer.start();
    }
    // Includes the time since the last timeout, so a stall that ends just as the loop quits is
    // counted although no timeout has recorded it.
    qint64 maxMs() const { return std::max(m_max, m_clock.elapsed()); }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_max = 0;
};

// User and system time of all threads of this process, but not of its children. The value is a
// running total, so callers subtract two readings. With 1.5 s of user and 0.25 s of system time it
// returns 1750.
double cpuMs()
{
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0
           + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

// The key must include its colon, since the number is taken from what follows it: a line "VmHWM:
// 31240 kB" gives 31240. Returns -1 when the file can't be opened or no line starts with the key.
long readStatusKb(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').first().toLong();
    return -1;
}

// On Linux, writing 5 to this file sets the peak (VmHWM) back to the present resident size, so a
// later reading covers only what came after. If the file can't be opened the old peak stays in
// force.
void resetPeakMemory()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// A statement of one account with the given number of postings and closed trades.
QByteArray generateStatement(int activityRows = kActivityRows, int closedTrades = kClosedTrades)
{
    simbroker::SimConfig config;
    const char *const names[] = {"EUR/USD", "USD/JPY", "GBP/USD", "AUD/USD", "USD/CHF", "EUR/JPY", "XAU/USD", "US30"};
    for (int i = 0; i < 8; ++i) {
        simbroker::SimInstrument in;
        in.offerId = QByteArray::number(i + 1);
        in.name = names[i];
        // Indexes 1 and 5 are the two JPY pairs, which are quoted to three decimals here; the
        // other instruments get five.
        in.digits = i == 1 || i == 5 ? 3 : 5;
        config.instruments.append(in);
    }
    simbroker::SimAccount account;
    account.id = "BENCH1";
    account.name = "Benchmark account";
    config.accounts.append(account);

    // The seed is fixed, so the same two counts give the same profits in every child process that
    // writes a statement.
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> pl(-250, 260);
    simbroker::StatementBooks books;
    // The books keep a pointer to the local config, so it must stay alive until build() has run.
    books.config = &config;
    books.accountId = "BENCH1";
    const qint64 start = QDateTime(QDate(2019, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    const qint64 step = 15 * 60 * 1000;
    // One posting every 30 minutes, in the pattern of two deposits of 1,000 and a withdrawal of
    // 500, so the balance from these grows by 1,500 every three postings.
    for (int i = 0; i < activityRows - closedTrades; ++i)
        books.deposits.append({start + qint64(i) * 2 * step, i % 3 == 2 ? -500.0 : 1000.0});
    for (int i = 0; i < closedTrades; ++i) {
        simbroker::ClosedTradeState c;
        c.tradeId = QByteArray::number(20000000 + i);
        c.accountId = "BENCH1";
        // Offer ids start at 1, as in the instrument list above, and must use the same remainder
        // as the name. Trade 9 gets offer 2 and names[1], USD/JPY.
        c.offerId = QByteArray::number(i % 8 + 1);
        c.instrument = names[i % 8];
        c.buySell = i % 2 ? "S" : "B";
        c.amount = 1000 * (1 + i % 50);
        c.openRate = 1.1 + (i % 1000) * 1e-4;
        c.closeRate = c.openRate + ((i % 7) - 3) * 1e-4;
        // Rounds the random profit to cents: -12.3456 becomes -1234.56, then -1235, then -12.35.
        c.grossPl = std::round(pl(rng) * 100) / 100;
        // Trades close 90 minutes apart, the first one 15 minutes after the start. Each was opened
        // between 15 minutes and 10 hours earlier, so neighbours overlap. The opening is never
        // before the start: trade 0 opens exactly there, and the closing times move ahead faster
        // than the holding times grow.
        const qint64 close = start + qint64(i) * 6 * step + step;
        c.openTime = simbroker::msToOle(close - (i % 40 + 1) * step);
        c.closeTime = simbroker::msToOle(close);
        c.pl = (i % 7) - 3;
        // Opening orders take the even numbers and closing orders the odd ones, so no two orders
        // share an id: trade 3 has 10000006 and 10000007.
        c.openOrderId = QByteArray::number(10000000 + 2 * i);
        c.closeOrderId = QByteArray::number(10000001 + 2 * i);
        books.closedTrades.append(c);
    }
    // With the default counts, 20,000 trades outweigh 40,000 / 3 = 13,333. The books' present time
    // is then 120,001 steps of 15 minutes after the start, past the last closing at step 119,995.
    books.nowMs = start + qint64(std::max(closedTrades, (activityRows - closedTrades) / 3)) * 6 * step + step;
    return simbroker::StatementWriter::xml(simbroker::AccountStatement::build(books, 0, 0));
}

// One statement file and one visible window, shared by the benchmarks that need a GUI. Members are
// destroyed in reverse order, so the window goes before the temporary directory whose path it was
// given.
struct Fixture
{
    QTemporaryDir dir;
    QString file;
    qint64 bytes = 0;
    std::unique_ptr<TradeAnalysisMainWindow> window;
    // -1 means that no load has been measured yet. The pair is filled once, by the first load of
    // whichever benchmark runs first.
    long firstPeakKb = -1;
    long firstBeforeKb = -1;

    Fixture()
    {
        file = dir.filePath(QStringLiteral("statement.xml"));
        // Written by a child process, so that making it leaves nothing in this one's memory.
        QProcess::execute(QCoreApplication::applicationFilePath(), {QStringLiteral("--generate"), file});
        bytes = QFileInfo(file).size();
        window.reset(new TradeAnalysisMainWindow(nullptr, nullptr, dir.path()));
        window->resize(1200, 800);
        window->show();
    }

    // Reads the statement into the window; the time, the longest GUI stall and the peak RSS.
    void load(benchmark::State &state) { load(state, file); }
    // Runs one load and fills the counters for the pass. The counters are overwritten each time,
    // so CPU time and stalls describe the last pass, while the iteration time enters the average
    // of all passes. Benchmarks that call this must be registered with UseManualTime().
    void load(benchmark::State &state, const QString &path)
    {
        resetPeakMemory();
        const long before = readStatusKb("VmRSS:");
        QEventLoop loop;
        // Connected before loadFile(), so the signal that ends the wait can't come before there is
        // a listener.
        QObject::connect(window->report(), &QFCReport::tablesLoaded, &loop, &QEventLoop::quit);
        StallWatch stall;
        timingApp()->resetLongest();
        const double cpuBefore = cpuMs();
        QElapsedTimer timer;
        timer.start();
        window->report()->loadFile(path);
        // This loop is started by the benchmark and not from inside an event handler, so the
        // events it delivers are outermost ones and TimingApplication times them one by one.
        loop.exec();
        state.counters["cpu_ms"] = cpuMs() - cpuBefore;
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        state.counters["gui_stall_ms"] = double(stall.maxMs());
        state.counters["longest_gui_event_ms"] = timingApp()->longestMs();
        state.SetLabel(timingApp()->longestWhat().toStdString());
        // The first load shows the memory a statement takes; later ones reuse what it freed.
        if (firstPeakKb < 0) {
            firstPeakKb = readStatusKb("VmHWM:");
            firstBeforeKb = before;
        }
        state.counters["peak_rss_MB"] = double(firstPeakKb) / 1024.0;
        state.counters["rss_before_MB"] = double(firstBeforeKb) / 1024.0;
    }
};

std::unique_ptr<Fixture> g_fixture;

// Made on first use, so a run filtered to other benchmarks starts no child process and opens no
// window. Callers ask for it before their timing loop, which keeps that work out of the
// measurement.
Fixture &fixture()
{
    if (!g_fixture)
        g_fixture.reset(new Fixture);
    return *g_fixture;
}

void BM_ParseStatement(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state)
        f.load(state);
    state.counters["file_MB"] = double(f.bytes) / (1024.0 * 1024.0);
    state.counters["activity_rows"] = f.window->report()->accountActivityModel()->rowCount();
    state.counters["closed_rows"] = f.window->report()->closedTradeModel()->rowCount();
}
// The reader alone on this thread, without the GUI's share: the CPU the parse costs.
void BM_ReaderAlone(benchmark::State &state)
{
    Fixture &f = fixture();
    QFile file(f.file);
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    for (auto _ : state) {
        // A new receiver, channel and parser each pass, so no pass finds results of the one
        // before. Making them is part of the time here, unlike in BM_ReadStatement, and the piece
        // size stays as the parser sets it.
        ReportAnalyticDownloader receiver;
        auto channel = std::make_shared<ReportParseChannel>(&receiver);
        ReportParser parser(channel, bytes);
        parser.run();
        // Detached before events are processed, so results still queued are not handled by the
        // receiver. Processing them here empties the queue, which would otherwise grow from pass
        // to pass.
        channel->detach();
        QCoreApplication::processEvents();
    }
}

BENCHMARK(BM_ParseStatement)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReaderAlone)->Iterations(2)->Unit(benchmark::kMillisecond);

// A statement file of about `megabytes` MB (30: the fixture's 60,000 postings and 20,000
// closed trades; larger ones in proportion), written once by a child process.
QString statementFile(int megabytes)
{
    // The directory and the map last until the process exits, so each size is generated once
    // however many benchmarks and passes use it.
    static QTemporaryDir dir;
    static QHash<int, QString> made;
    auto it = made.find(megabytes);
    if (it != made.end())
        return it.value();
    // 30 gives a scale of 1 and thus the default counts; 200 gives about 6.67, or some 400,000
    // postings and 133,333 trades.
    const double scale = megabytes / 30.0;
    const QString path = dir.filePath(QStringLiteral("statement-%1.xml").arg(megabytes));
    // With the program name these make five arguments, the form in which main() takes the two
    // counts from the command line.
    QProcess::execute(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--generate"), path, QString::number(int(kActivityRows * scale)),
                       QString::number(int(kClosedTrades * scale))});
    return made.insert(megabytes, path).value();
}

// Keeps the bytes of each size in memory, so reading the disk is not part of a parse time. The
// reference points into the hash, so don't hold it across a call for another size, which inserts a
// new entry.
const QByteArray &statementBytes(int megabytes)
{
    static QHash<int, QByteArray> read;
    auto it = read.find(megabytes);
    if (it == read.end()) {
        QFile f(statementFile(megabytes));
        f.open(QIODevice::ReadOnly);
        it = read.insert(megabytes, f.readAll());
    }
    return it.value();
}

// Opening a statement of about 30 MB or 200 MB in the trade-analysis window, from the file to
// the last table in its models.
void BM_StatementIntoWindow(benchmark::State &state)
{
    Fixture &f = fixture();
    const QString path = statementFile(int(state.range(0)));
    for (auto _ : state)
        f.load(state, path);
    // The peak of the last load (the window still held the statement before it).
    state.counters["peak_rss_MB"] = double(readStatusKb("VmHWM:")) / 1024.0;
    // load() sets this counter from the first load the fixture ever did, which may have been
    // another statement, so it does not belong beside the peak read here.
    state.counters.erase("rss_before_MB");
    state.counters["file_MB"] = double(QFileInfo(path).size()) / (1024.0 * 1024.0);
    state.counters["activity_rows"] = f.window->report()->accountActivityModel()->rowCount();
    state.counters["closed_rows"] = f.window->report()->closedTradeModel()->rowCount();
}
BENCHMARK(BM_StatementIntoWindow)
    ->ArgName("MB")
    ->Arg(30)
    ->Arg(200)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// The parser alone over a statement's bytes: in one pass, or with the rows of its big tables
// read in pieces on other threads first. Wall time, and the CPU time of all threads.
void BM_ReadStatement(benchmark::State &state)
{
    const QByteArray &bytes = statementBytes(int(state.range(0)));
    const bool pieces = state.range(1) != 0;
    double cpu = 0;
    int readAhead = 0;
    for (auto _ : state) {
        ReportAnalyticDownloader receiver;
        auto channel = std::make_shared<ReportParseChannel>(&receiver);
        ReportParser parser(channel, bytes);
        // Zero selects the single pass; otherwise the parser's default piece size applies. Both
        // variants get the same bytes, so they differ only in how these are read.
        parser.setPieceBytes(pieces ? ReportParser::defaultPieceBytes : 0);
        // Both clocks start after the parser is set up and are read before the clean-up, so only
        // run() is measured.
        const double cpuBefore = cpuMs();
        QElapsedTimer timer;
        timer.start();
        parser.run();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        // cpuMs() covers the whole process, so helper threads are included. Four threads busy for
        // 100 ms show as about 400 ms of CPU against 100 ms of wall time. The sum is divided by
        // the number of passes after the loop.
        cpu += cpuMs() - cpuBefore;
        readAhead = parser.rowsReadAhead();
        // What the parse queued for the receiver goes unread.
        channel->detach();
        QCoreApplication::processEvents();
    }
    state.counters["cpu_ms"] = cpu / double(state.iterations());
    state.counters["file_MB"] = double(bytes.size()) / (1024.0 * 1024.0);
    state.counters["rows_read_ahead"] = readAhead;
    state.SetLabel(pieces ? "pieces" : "one pass");
}
BENCHMARK(BM_ReadStatement)
    ->ArgNames({"MB", "pieces"})
    ->ArgsProduct({{30, 200}, {0, 1}})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// calculate() and its replot on the shown window, per chart and grouping.
void BM_Plot(benchmark::State &state)
{
    Fixture &f = fixture();
    // Loads the fixture's statement only if the window is empty, as when this benchmark runs
    // alone. After BM_StatementIntoWindow the window still holds the statement loaded last, so
    // compare plot times only between runs with the same filter.
    if (f.window->report()->accountActivityModel()->rowCount() == 0) {
        QEventLoop loop;
        QObject::connect(f.window->report(), &QFCReport::tablesLoaded, &loop, &QEventLoop::quit);
        f.window->report()->loadFile(f.file);
        loop.exec();
    }
    // The boxes are found by object name, so renaming them in the window breaks this lookup. The
    // report is chosen first and the chart second, and currentPlot() is asked only after both.
    f.window->findChild<QComboBox *>(QStringLiteral("report"))->setCurrentIndex(1);
    f.window->findChild<QComboBox *>(QStringLiteral("chartComboBox"))->setCurrentIndex(int(state.range(0)));
    // Lets events left by the two switches run now, so they do not fall into the first timed
    // calculate().
    QCoreApplication::processEvents();
    ReportPlot *plot = f.window->currentPlot();
    plot->setGrouping(int(state.range(1)));
    for (auto _ : state)
        plot->calculate();
    // The title may carry markup, so the label keeps only the text before the first '<'.
    state.SetLabel(plot->title().text().section(QLatin1Char('<'), 0, 0).toStdString());
}
BENCHMARK(BM_Plot)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6}, {0, 5}})
    ->Unit(benchmark::kMillisecond);

// Pages of ticks, the latest `count` up to `to`, answered on the next turn of the event loop.
class TickMediator : public hvdata::IPriceHistoryMediator
{
public:
    // Stands for a feed with one tick every 100 ms: tick i is at start + i * 100, for i from 0 to
    // ticks - 1. Nothing is stored; each page is computed from the indexes.
    explicit TickMediator(qint64 start, int ticks) : m_start(start), m_ticks(ticks) {}

    fx::DataFeed defaultDataFeed() const override { return fx::DataFeed(QStringLiteral("Haverlund")); }
    QList<hvdata::marketdata::QuoteSnapshot> quotes(const QStringList &, qint64) const override { return {}; }
    QList<hvdata::marketdata::SymbolInfo> symbolInfos(const QStringList &) const override { return {}; }
    bool symbolInfo(const fx::DataFeed &, const QString &, hvdata::marketdata::SymbolPrecision &) const override { return false; }
    bool newBarOpensAtPreviousClose(const fx::DataFeed &) const override { return false; }
    QString requestDefaultFeedHistory(const QString &, const QString &, const QDateTime &from, const QDateTime &to,
                                      int count, bool, QuotationSide, int = 0) override
    {
        const QString id = QString::number(++m_next);
        // The start is rounded up and the end down, so the page stays within the asked range. From
        // 250 ms after the start gives (250 + 99) / 100 = 3, the tick at 300 ms; up to 250 ms
        // gives 2, the tick at 200 ms.
        const qint64 first = std::max<qint64>(0, (from.toMSecsSinceEpoch() - m_start + 99) / 100);
        const qint64 last = std::min<qint64>(m_ticks - 1, (to.toMSecsSinceEpoch() - m_start) / 100);
        // The delay lets the caller receive the id before the answer that bears it. The values are
        // captured by copy because the parameters are gone by then, and the timer is dropped if
        // the mediator is destroyed first.
        QTimer::singleShot(0, this, [=] {
            auto page = QSharedPointer<TACandles>::create();
            // When more ticks fit than were asked for, the latest ones win: with last = 999 and
            // count = 300 the page holds 700 to 999 in ascending order. A range without ticks
            // gives an empty page.
            for (qint64 i = std::max(first, last - count + 1); i <= last; ++i) {
                const double p = 1.1 + double(i % 977) * 1e-5;
                page->append(TACandle(0, p, p + 0.0001, p, 0, 0, double(m_start + i * 100)));
            }
            emit requestFinished(id, page, QString(), 0, 0);
        });
        return id;
    }
    QString requestHistory(const fx::DataFeed &, const QString &s, const QString &i, const QDateTime &f,
                           const QDateTime &t, int c, bool w, QuotationSide side, int = 0) override
    {
        return requestDefaultFeedHistory(s, i, f, t, c, w, side);
    }
    void cancelRequest(const QString &) override {}
    hvdata::session::ChartSessionState chartSessionState(const fx::DataFeed &) const override { return {}; }
    void subscribeSymbol(const fx::DataFeed &, const QString &) override {}
    void unsubscribeSymbol(const fx::DataFeed &, const QString &) override {}
    hvdata::marketdata::PriceUpdateSubscriber *createPriceUpdateSubscriber(QObject *, const QStringList &) override
    {
        return nullptr;
    }

private:
    qint64 m_start;
    int m_ticks;
    int m_next = 0;
};

void BM_ExportTicks(benchmark::State &state)
{
    const int ticks = int(state.range(0));
    const qint64 start = QDateTime(QDate(2025, 3, 12), QTime(8, 0), Qt::UTC).toMSecsSinceEpoch();
    TickMediator mediator(start, ticks);
    QTemporaryDir dir;
    qint64 written = 0;
    for (auto _ : state) {
        HistoricalQuotesDownload download(&mediator);
        QEventLoop loop;
        QObject::connect(&download, &HistoricalQuotesDownload::finished, &loop, &QEventLoop::quit);
        // A failure ends the wait too, so a broken export can't hang the benchmark. It shows up as
        // a "ticks_written" below the number asked for.
        QObject::connect(&download, &HistoricalQuotesDownload::failed, &loop, &QEventLoop::quit);
        HistoricalQuotesDownload::Request r;
        r.symbol = QStringLiteral("EUR/USD");
        r.interval = QStringLiteral("t1");
        r.from = QDateTime::fromMSecsSinceEpoch(start, Qt::UTC);
        // The end is the time of the last tick itself, hence ticks - 1: for 100,000 ticks it is
        // 9,999,900 ms after the start. At 300 a page that takes at least 334 requests.
        r.to = QDateTime::fromMSecsSinceEpoch(start + qint64(ticks - 1) * 100, Qt::UTC);
        r.pageSize = 300;
        r.digits = 5;
        StallWatch stall;
        QElapsedTimer timer;
        timer.start();
        download.start(r, dir.filePath(QStringLiteral("ticks.csv")), nullptr);
        loop.exec();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        state.counters["gui_stall_ms"] = double(stall.maxMs());
        written = download.samplesWritten();
    }
    state.counters["ticks_written"] = double(written);
}
BENCHMARK(BM_ExportTicks)->Arg(100000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The child mode is handled before anything of the GUI or the benchmark library starts, so the
    // child needs no display and its arguments are not read as benchmark flags.
    if ((argc == 3 || argc == 5) && qstrcmp(argv[1], "--generate") == 0) {
        QCoreApplication app(argc, argv);
        QFile f(QString::fromLocal8Bit(argv[2]));
        const QByteArray statement = argc == 5 ? generateStatement(atoi(argv[3]), atoi(argv[4])) : generateStatement();
        // The exit code is 0 only if the file was opened and some bytes were written.
        return f.open(QIODevice::WriteOnly) && f.write(statement) > 0 ? 0 : 1;
    }
    // Must come before the application object is made, which picks its platform plugin then. A
    // value already set is kept, so the windows can still be shown on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TimingApplication app(argc, argv);
    // As the program does when it makes its broker session: local-time conversions without a
    // look at the time-zone file each time.
    haverlund::brokerconnect::pinLocalTimeZone();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The window must be destroyed while the application exists. Left to the global's own
    // destructor it would go after main() returns, when app is already gone.
    g_fixture.reset();
    return 0;
}

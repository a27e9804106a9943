// The trading overlays and the price alerts under load: alert tests per live price with and
// without the views that follow them, many alerts firing on one price, and the overlays'
// recalculation over large order and closed-trade tables.
// Run from a Release build: QT_QPA_PLATFORM=offscreen bench_chartwindow --benchmark_filter=Overlay

#include "chartwindow/ChartServices.h"
#include "chartwindow/ChartSession.h"
#include "chartwindow/ClosedTradePlot.h"
#include "chartwindow/OrderPlot.h"
#include "chartwindow/OverlayServices.h"
#include "chartwindow/PriceAlertItem.h"
#include "chartwindow/PriceAlertModel.h"
#include "chartwindow/PriceAlertNotifier.h"
#include "chartwindow/PriceAlertStudy.h"
#include "chartwindow/PriceAlertTableWidget.h"
#include "chartwindow/QTAChartChart.h"
#include "chartwindow/TradesPlot.h"
#include "marketdata/IPriceHistoryHandler.h"
#include "marketdata/PriceHistoryMediator.h"
#include "session/OrderTableModel.h"
#include "session/OrdersMediator.h"
#include "session/PositionsMediator.h"
#include "session/TradeTableModel.h"
#include "tables/ClosedTradeTableProxyModel.h"
#include "tests/common/ReplotCounter.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDateTime>
#include <QStandardItemModel>

#include <qwt_plot_item.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>

namespace {

using Clock = std::chrono::steady_clock;

// Wall time since the given moment in fractional milliseconds. Callers that pass it to
// SetIterationTime divide by 1000 first, because that call takes seconds.
double elapsedMs(Clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

// Minute bars ending on a Wednesday morning.
qint64 lastMinute()
{
    // A fixed moment, the start of the newest bar. The feed's bars, the prices sent and the closed
    // trades' times are all counted from it, so they stay aligned whenever the benchmark runs.
    return QDateTime(QDate(2024, 3, 6), QTime(10, 0), Qt::UTC).toMSecsSinceEpoch();
}

// A feed that answers history at once and passes on the prices it is given.
class OverlayFeed : public hvdata::IPriceHistoryHandler
{
public:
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
        // Ids run R1, R2 and so on, so no two requests to one feed share an id.
        const QString id = QStringLiteral("R%1").arg(++m_lastId);
        auto page = QSharedPointer<TACandles>::create();
        // A request without an end time gets the 2,000 bars, oldest first: i = 1999 gives the bar
        // 1,999 minutes before the last one, i = 0 the last one itself. A request with an end time
        // gets an empty page, which still has to be answered.
        if (!to.isValid())
            for (int i = 1999; i >= 0; --i)
                page->append(TACandle(1.1, 1.1005, 1.0995, 1.1002, 10, 0, double(lastMinute() - i * 60000LL)));
        // The answer is queued, so the caller has the returned id before requestFinished names it.
        // It arrives only once the event loop turns, which is why addChart spins the loop.
        QMetaObject::invokeMethod(
            this, [this, id, page] { emit requestFinished(id, page, QString(), 0, 0); }, Qt::QueuedConnection);
        return id;
    }
    void cancelRequest(const QString &) override {}
    hvdata::session::ChartSessionState chartSessionState() const override { return hvdata::session::ChartConnected; }
    void subscribeSymbol(const QString &) override {}
    void unsubscribeSymbol(const QString &) override {}

private:
    int m_lastId = 0;
};

// A session with nothing to wait for: its tables count as loaded, any instrument is accepted, and
// the offers are an empty model of two columns.
class LoadedSession : public ChartSession
{
public:
    LoadedSession() : m_offers(0, 2) {}
    // Inside a const method the member is const, but the interface hands out a non-const model.
    // The session keeps ownership of it.
    QAbstractItemModel *sortedOffers() const override { return const_cast<QStandardItemModel *>(&m_offers); }
    bool areTablesLoaded() const override { return true; }
    bool isValidInstrument(const QString &) const override { return true; }

private:
    QStandardItemModel m_offers;
};

// Pads the number to two digits: 3 gives SYM03/USD. Alerts, prices and charts must all take their
// names from here to meet on the same symbol.
QString symbolName(int i)
{
    return QStringLiteral("SYM%1/USD").arg(i, 2, 10, QLatin1Char('0'));
}

// The program around the overlays: feed, mediators over their stores, closed trades, alerts.
struct OverlayBench
{
    // The order of the members matters. The order and position mediators and the alert model take
    // the address of members above them, and destruction runs in reverse, so the charts at the end
    // go first, while the services they use still exist.
    OverlayFeed feed;
    hvdata::marketdata::PriceHistoryMediator mediator;
    LoadedSession session;
    haverlund::brokerconnect::OrderTableModel orderStore;
    haverlund::brokerconnect::TradeTableModel tradeStore;
    hvdata::trading::OrdersMediator orders{&orderStore, nullptr};
    hvdata::trading::PositionsMediator positions{&tradeStore, nullptr};
    ClosedTradeTableProxyModel closedTrades;
    PriceAlertModel alerts{&mediator, QString()};
    ChartServices chartServices;
    OverlayServices services;
    std::vector<std::unique_ptr<QTAChartChart>> charts;

    OverlayBench()
    {
        // Charts, alerts and prices repeat this feed name; keep them the same when changing it.
        mediator.registerHandler(&feed, QStringLiteral("Haverlund"));
        mediator.setDefaultDataFeed(QStringLiteral("Haverlund"));
        chartServices.session = &session;
        chartServices.mediator = &mediator;
        chartServices.intervals = QStringList{QStringLiteral("m1")};
        chartServices.colorScheme = [] { return ColorScheme(0); };
        services.orders = &orders;
        services.positions = &positions;
        services.closedTrades = &closedTrades;
        services.session = &session;
        services.alerts = &alerts;
        services.mediator = &mediator;
        // Lets the alert model finish loading before a benchmark adds alerts to it. The loop has
        // no time limit, so a model that never reports itself loaded would hang the run here.
        while (!alerts.isLoaded())
            QApplication::processEvents();
    }

    // The bench owns the chart; the returned pointer is valid as long as the bench is.
    QTAChartChart *addChart(const QString &symbol)
    {
        charts.emplace_back(new QTAChartChart(chartServices));
        QTAChartChart *chart = charts.back().get();
        chart->setSymbol(symbol);
        chart->setInterval(QStringLiteral("m1"));
        chart->setDataFeed(QStringLiteral("Haverlund"));
        chart->resize(900, 600);
        chart->show();
        // The history comes through a queued signal, so the loop must turn until the first bars
        // are in. Overlays added afterwards find a chart with candles.
        while (chart->candles()->size() == 0)
            QApplication::processEvents();
        return chart;
    }

    template <typename Overlay>
    Overlay *addOverlay(QTAChartChart *chart)
    {
        auto *overlay = new Overlay(services);
        chart->addOverlayIndicator(overlay);
        // The second pass picks up work that handlers in the first one may have posted, so that
        // setup does not leak into the measured time.
        QApplication::processEvents();
        QApplication::processEvents();
        return overlay;
    }

    // 1,000 alerts, 20 on each of 50 symbols, of every condition, none of which holds near 1.1.
    void addAlerts()
    {
        // As 50 leaves 2 when divided by 4, one symbol meets just two conditions: even symbols get
        // 0 and 2, odd ones 1 and 3, ten alerts of each.
        for (int i = 0; i < 1000; ++i) {
            auto *item = new PriceAlertItem;
            item->id = newPriceAlertId();
            item->chartSymbol = fx::ChartSymbol(symbolName(i % 50), QStringLiteral("Haverlund"));
            item->y1 = qint16(3 + i % 3);
            item->condition = i % 4;
            // Levels lie 0.01 to 0.07 away from 1.1. The benchmark's bids stay between 1.098 and
            // 1.102, so even the nearest levels, 1.09 and 1.11, are 0.008 out of reach. A wider
            // wobble would need larger offsets.
            const double offset = 0.01 * (1 + i % 7);
            switch (item->condition) {
            case 0: item->y2 = item->y3 = 1.1 + offset; break;
            case 1: item->y2 = item->y3 = 1.1 - offset; break;
            // The range 1.2 to 1.3 leaves the price out while the default case's 1.0 to 1.2
            // encloses it, so the two range conditions are quiet for opposite reasons.
            case 2: item->y2 = 1.2; item->y3 = 1.3; break;
            default: item->y2 = 1.0; item->y3 = 1.2; break;
            }
            item->repeat = 1;
            alerts.addAlarm(item);
        }
    }

    // Emits the mediator's own signal instead of going through the feed. Directly connected
    // listeners run inside this call, so timing the call times their work too.
    void price(const QString &symbol, double bid)
    {
        hvdata::marketdata::PriceUpdate p;
        p.symbol = symbol;
        p.bid = bid;
        p.ask = bid + 0.0002;
        p.time = lastMinute();
        emit mediator.priceUpdated(QStringLiteral("Haverlund"), p);
    }
};

// 10,000 prices over the 50 symbols against 1,000 alerts; arg 1 adds the alert table and four
// charts with the alert overlay, and lets the event loop paint after every price.
void BM_OverlayAlertPrices(benchmark::State &state)
{
    const bool views = state.range(0) != 0;
    OverlayBench bench;
    bench.addAlerts();
    // Declared after the bench so that it is destroyed first, while the services it was given
    // still exist.
    std::unique_ptr<PriceAlertTableWidget> table;
    if (views) {
        table = std::make_unique<PriceAlertTableWidget>(bench.services);
        table->resize(900, 400);
        table->show();
        // These charts show SYM00 to SYM03, so 800 of the 10,000 prices in an iteration are for a
        // symbol with a chart; the table follows the alerts of all 50.
        for (int i = 0; i < 4; ++i)
            bench.addOverlay<PriceAlertStudy>(bench.addChart(symbolName(i)));
    }
    QApplication::processEvents();
    // The fixed seed repeats the same price sequence in every run, which keeps results comparable.
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> wobble(-0.002, 0.002);
    double testMs = 0;
    double paintMs = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (int i = 0; i < 10000; ++i) {
            const auto price = Clock::now();
            bench.price(symbolName(i % 50), 1.1 + wobble(rng));
            testMs += elapsedMs(price);
            if (views) {
                // Timed apart from the price, so that painting does not hide the cost of the alert
                // tests. The iteration time includes both.
                const auto paint = Clock::now();
                QApplication::processEvents();
                paintMs += elapsedMs(paint);
            }
        }
        state.SetIterationTime(elapsedMs(start) / 1000.0);
    }
    // Three iterations make 30,000 prices, so 60 ms of testing in total would show as 2
    // microseconds per price. Without views the paint counter stays 0.
    const double prices = 10000.0 * state.iterations();
    // The price handling itself (tests, signals, the views' model updates), and the event
    // loop's repaint of the table and the charts after it.
    state.counters["us_per_price"] = testMs * 1000.0 / prices;
    state.counters["paint_us_per_price"] = paintMs * 1000.0 / prices;
}

// One price fires 100 alerts of its symbol: they are all tested, the views follow, and the
// user gets one sound and one message after the price was handled, not a loop per alert.
void BM_OverlayHundredTriggers(benchmark::State &state)
{
    OverlayBench bench;
    PriceAlertTableWidget table(bench.services);
    table.resize(900, 400);
    table.show();
    bench.addOverlay<PriceAlertStudy>(bench.addChart(QStringLiteral("EUR/USD")));
    int sounds = 0;
    int messages = 0;
    // The sound is replaced by a counter, so nothing is played and the calls can be checked
    // against the number of prices.
    PriceAlertNotifier notifier(&bench.alerts, [&sounds] { ++sounds; });
    QObject::connect(&notifier, &PriceAlertNotifier::alertMessage, [&messages](const QString &) { ++messages; });
    int nestedLoops = 0;
    int depth = 0;
    // The dispatcher signals this when a loop is about to wait for events. With depth above 0 that
    // means a handler of the price has opened a loop of its own, such as a modal dialog would. A
    // nested loop that never waits is not counted.
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, [&] {
        if (depth > 0)
            ++nestedLoops;
    });
    for (int i = 0; i < 100; ++i) {
        auto *item = new PriceAlertItem;
        item->id = newPriceAlertId();
        item->chartSymbol = fx::ChartSymbol(QStringLiteral("EUR/USD"), QStringLiteral("Haverlund"));
        // Levels run from 1.1 to 1.10099, all below the 1.2 that is sent, so one price passes all
        // of them.
        item->y2 = item->y3 = 1.1 + 0.00001 * i;
        // Far above the 50 prices of the run, so the repeat count does not run out midway.
        item->repeat = 1000000;
        bench.alerts.addAlarm(item);
    }
    // Handles whatever adding the alerts has queued, so the first iteration does not pay for it.
    QApplication::processEvents();
    double priceMs = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        // Marks the time spent inside the price signal; the processEvents below lies outside it on
        // purpose, since waiting there is no nested loop.
        ++depth;
        bench.price(QStringLiteral("EUR/USD"), 1.2);
        --depth;
        // Assigned, not summed: price_ms shows the last iteration, while the sounds and messages
        // are averages over all of them.
        priceMs = elapsedMs(start);
        QApplication::processEvents();
        state.SetIterationTime(elapsedMs(start) / 1000.0);
    }
    state.counters["price_ms"] = priceMs;
    state.counters["sounds_per_price"] = double(sounds) / state.iterations();
    state.counters["messages_per_price"] = double(messages) / state.iterations();
    state.counters["nested_loops"] = nestedLoops;
}

// 10,000 closed trades, 2,000 of them in the chart's symbol: the full rebuild after the table
// changed, with the one replot that shows it (and, apart, the repaint), and the recalculation
// of a live price that brought no new closed trade.
void BM_OverlayClosedTrades(benchmark::State &state)
{
    const bool rebuild = state.range(0) != 0;
    OverlayBench bench;
    QTAChartChart *chart = bench.addChart(QStringLiteral("EUR/USD"));
    for (int i = 0; i < 10000; ++i) {
        haverlund::brokerconnect::ClosedTrade t;
        t.tradeId = QByteArray::number(100000 + i);
        t.accountId = "A1";
        t.buySell = i % 2 ? "B" : "S";
        // Every fifth trade is in the chart's symbol, which makes the 2,000; the others are spread
        // over symbols the overlay's chart does not show.
        t.instrument = i % 5 == 0 ? QByteArray("EUR/USD") : symbolName(i % 40).toLatin1();
        t.openRate = 1.1 + 0.0001 * (i % 50);
        t.closeRate = 1.1 + 0.0001 * (i % 30);
        // Trades last an hour and must fit into the 2,000 bars. The oldest, i % 1900 = 1899,
        // closes 1,899 minutes before the last bar and opens 1,959 before it, still after the
        // first bar at 1,999.
        t.openTime = QDateTime::fromMSecsSinceEpoch(lastMinute() - (i % 1900 + 60) * 60000LL);
        t.closeTime = QDateTime::fromMSecsSinceEpoch(lastMinute() - (i % 1900) * 60000LL);
        bench.closedTrades.slotInsert(t);
    }
    auto *overlay = bench.addOverlay<ClosedTradePlot>(chart);
    // Calculates once ahead of the loop, so that without a rebuild even the first iteration
    // measures a recalculation with nothing new.
    overlay->calculate();
    QApplication::processEvents();
    const int drawn = overlay->drawnTradeCount();
    auto *counter = new ReplotCounter;
    counter->attach(chart->pricePane());
    double calculateMs = 0, clearMs = 0, paintMs = 0;
    int mostReplots = 0;
    for (auto _ : state) {
        if (rebuild) {
            const auto clear = Clock::now();
            // Clearing is timed on its own, and the event loop then handles what it posted, so
            // neither enters the time of calculate.
            overlay->removeIndicatorPlotItems();
            clearMs += elapsedMs(clear);
            QApplication::processEvents();
        }
        // Reset after the clearing, so replots caused by taking the items off are not charged to
        // calculate.
        counter->replots = 0;
        const auto start = Clock::now();
        overlay->calculate();
        const double ms = elapsedMs(start);
        calculateMs += ms;
        state.SetIterationTime(ms / 1000.0);
        mostReplots = std::max(mostReplots, counter->replots);
        // The repaint comes after the iteration time was set, so it shows up in paint_ms alone.
        const auto paint = Clock::now();
        QApplication::processEvents();
        paintMs += elapsedMs(paint);
    }
    state.counters["drawn_trades"] = drawn;
    // The recalculation with the replot it ends in; the items taken off before a rebuild; the
    // repaint of the price pane that follows.
    state.counters["calculate_ms"] = calculateMs / state.iterations();
    state.counters["clear_ms"] = clearMs / state.iterations();
    state.counters["paint_ms"] = paintMs / state.iterations();
    state.counters["most_replots"] = mostReplots;
}

// 100 open trades with a stop and a limit each (200 working orders) and 200 entry orders with
// their stops: the trades and orders overlays rebuilt, and recalculated on a live price.
void BM_OverlayTradesAndOrders(benchmark::State &state)
{
    const bool rebuild = state.range(0) != 0;
    OverlayBench bench;
    QTAChartChart *chart = bench.addChart(QStringLiteral("EUR/USD"));
    // An order hangs on an open trade through its trade id or on an entry order through its
    // primary id; an empty id means no such link.
    auto order = [](const QByteArray &id, const char *type, double rate, bool working, const QByteArray &trade,
                    const QByteArray &primary) {
        haverlund::brokerconnect::Order o;
        o.orderId = id;
        o.type = type;
        o.rate = rate;
        o.workingIndicator = working;
        o.tradeId = trade;
        o.primaryId = primary;
        o.accountId = "A1";
        o.instrument = "EUR/USD";
        o.amount = 1000;
        return o;
    };
    for (int i = 0; i < 100; ++i) {
        haverlund::brokerconnect::Trade t;
        t.tradeId = QByteArray::number(1000 + i);
        t.accountId = "A1";
        t.instrument = "EUR/USD";
        t.openRate = 1.1 + 0.0001 * i;
        t.amount = 1000;
        t.buySell = "B";
        bench.tradeStore.slotInsert(t);
        // Stop and limit sit 0.01 below and above the open rate: for i = 10 the trade opens at
        // 1.101, with its stop at 1.091 and its limit at 1.111.
        bench.orderStore.slotInsert(order(QByteArray::number(2000 + i), "S", 1.09 + 0.0001 * i, true, t.tradeId, ""));
        bench.orderStore.slotInsert(order(QByteArray::number(3000 + i), "L", 1.11 + 0.0001 * i, true, t.tradeId, ""));
    }
    for (int i = 0; i < 200; ++i) {
        const QByteArray entry = QByteArray::number(4000 + i);
        bench.orderStore.slotInsert(order(entry, i % 2 ? "LE" : "SE", 1.1 + 0.0001 * i, true, "", ""));
        // The stop of an entry order is not working and has no trade yet; its primary id names the
        // entry it belongs to.
        bench.orderStore.slotInsert(order(QByteArray::number(5000 + i), "S", 1.09, false, "", entry));
    }
    auto *trades = bench.addOverlay<TradesPlot>(chart);
    auto *orders = bench.addOverlay<OrderPlot>(chart);
    auto *counter = new ReplotCounter;
    counter->attach(chart->pricePane());
    double clearMs = 0;
    int mostReplots = 0;
    for (auto _ : state) {
        if (rebuild) {
            const auto clear = Clock::now();
            trades->removeIndicatorPlotItems();
            orders->removeIndicatorPlotItems();
            clearMs += elapsedMs(clear);
        }
        // Counts the replots of both overlays together, since they share the price pane and are
        // calculated one after the other.
        counter->replots = 0;
        const auto start = Clock::now();
        trades->calculate();
        orders->calculate();
        state.SetIterationTime(elapsedMs(start) / 1000.0);
        mostReplots = std::max(mostReplots, counter->replots);
    }
    state.counters["clear_ms"] = clearMs / state.iterations();
    state.counters["most_replots"] = mostReplots;
    // Read after the loop, so they show the markers the last calculation left; a change here
    // between runs means the timings cover different work.
    state.counters["trade_lines"] = trades->tradeMarkers().size() + trades->orderMarkers().size();
    state.counters["order_lines"] = orders->orderMarkers().size();
}

} // namespace

// Manual time makes the report use the values given to SetIterationTime, so work outside them is
// left out of the result.
BENCHMARK(BM_OverlayAlertPrices)->ArgName("views")->Arg(0)->Arg(1)->UseManualTime()->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OverlayHundredTriggers)->UseManualTime()->Iterations(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OverlayClosedTrades)->ArgName("rebuild")->Arg(1)->Arg(0)->UseManualTime()->Iterations(30)
    ->Unit(benchmark::kMillisecond);
// Reported in microseconds, unlike the other overlay benchmarks, so compare the figures with care.
BENCHMARK(BM_OverlayTradesAndOrders)->ArgName("rebuild")->Arg(1)->Arg(0)->UseManualTime()->Iterations(200)
    ->Unit(benchmark::kMicrosecond);

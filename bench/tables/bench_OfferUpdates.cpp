// Offer updates through the offer store into the offers table model, alone and with a view
// of 50 offers repainting. The figure to watch is the time per update: at 2,000 updates a
// second the CPU share is that time x 2,000.

#include "session/OfferTableModel.h"
#include "tables/OfferTableProxyModel.h"
#include "tables/TableView.h"

#include <QApplication>
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>
#include <benchmark/benchmark.h>

using haverlund::brokerconnect::Offer;
using haverlund::brokerconnect::OfferTableModel;

namespace {

Offer makeOffer(int i)
{
    Offer o;
    o.offerId = QByteArray::number(i + 1);
    o.instrument = "SYM" + QByteArray::number(i) + "/USD";
    o.quoteId = "Q";
    o.bid = 1.0 + i * 0.01;
    o.ask = o.bid + 0.0002;
    o.low = o.bid - 0.01;
    o.high = o.bid + 0.01;
    o.volume = 100;
    o.time = QDateTime(QDate(2026, 12, 14), QTime(9, 0), Qt::UTC);
    o.digits = 5;
    o.pointSize = 0.0001;
    o.instrumentType = 1;
    o.subscriptionStatus = "T";
    o.pipCost = 1;
    return o;
}

// Store and model wired as the session facade wires them, with the daily opens known.
struct Feed {
    OfferTableModel store;
    OfferTableProxyModel model;
    QVector<Offer> offers;
    explicit Feed(int count)
    {
        QObject::connect(&store, &OfferTableModel::inserted, &model, &OfferTableProxyModel::slotInsert);
        QObject::connect(&store, &OfferTableModel::updated, &model, &OfferTableProxyModel::slotUpdate);
        for (int i = 0; i < count; ++i) {
            offers << makeOffer(i);
            store.slotInsert(offers.last());
            if (!QMetaObject::invokeMethod(&model, "dailyOpen",
                                           Q_ARG(QString, QString::fromUtf8(offers.last().instrument)),
                                           Q_ARG(double, offers.last().bid - 0.001)))
                qFatal("OfferTableProxyModel has no dailyOpen(QString,double) slot");
        }
    }
    // One tick: bid, ask, time and volume of one offer change.
    void tick(int n)
    {
        Offer &o = offers[n % offers.size()];
        const double step = (n & 1) ? 0.00001 : -0.00001;
        o.bid += step;
        o.ask += step;
        o.time = o.time.addMSecs(250);
        o.volume += 1;
        store.slotInsert(o);
    }
};

class CountingDelegate : public QStyledItemDelegate
{
public:
    mutable long painted = 0;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        ++painted;
        QStyledItemDelegate::paint(painter, option, index);
    }
};

void BM_OfferUpdatesModel(benchmark::State &state)
{
    Feed feed(int(state.range(0)));
    long changes = 0;
    QObject::connect(&feed.model, &QAbstractItemModel::dataChanged, [&changes] { ++changes; });
    int n = 0;
    for (auto _ : state)
        feed.tick(n++);
    state.counters["dataChanged/update"] = double(changes) / double(n);
    state.counters["updates/s"] = benchmark::Counter(double(n), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OfferUpdatesModel)->Arg(50)->Arg(400);

// 50 offers shown in a view (through a sorting proxy, as the quotes pane and watch list
// show them); every 20 updates the event loop runs and the view repaints.
// Argument: 0 the view on the model itself, 1 through a sorting proxy, 2 the view hidden (the
// item-view bookkeeping without painting), 3 a smaller window (800 x 700) on the model.
void BM_OfferUpdatesView(benchmark::State &state)
{
    Feed feed(50);
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&feed.model);
    proxy.setDynamicSortFilter(true);
    proxy.sort(1);
    TableView view;
    auto *counter = new CountingDelegate;
    counter->setParent(&view);
    view.setItemDelegate(counter);
    if (state.range(0) == 1)
        view.setModel(&proxy);
    else
        view.setModel(&feed.model);
    view.resize(state.range(0) == 3 ? 800 : 1600, state.range(0) == 3 ? 700 : 1400);
    view.show();
    QApplication::processEvents();
    view.repaint();
    QApplication::processEvents();
    if (state.range(0) == 2)
        view.hide();
    counter->painted = 0;
    long changes = 0;
    QObject::connect(&feed.model, &QAbstractItemModel::dataChanged, [&changes] { ++changes; });
    int n = 0;
    for (auto _ : state) {
        feed.tick(n++);
        if (n % 20 == 0)
            QApplication::processEvents();
    }
    QApplication::processEvents();
    state.counters["cellsPainted/update"] = double(counter->painted) / double(n);
    state.counters["dataChanged/update"] = double(changes) / double(n);
    state.counters["visibleCells"] = double(50 * 25);
}
BENCHMARK(BM_OfferUpdatesView)->Arg(0)->Arg(1)->Arg(2)->Arg(3);

} // namespace

// The application ends with main, before the exit handlers: a static one was torn down among
// them, after Qt's own globals, and crashed the exit.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

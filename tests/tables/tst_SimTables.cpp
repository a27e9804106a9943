// The panes on a session facade logged in to the simulated broker: the seven models fed by the
// record stores as the facade feeds them, commands carried out by the trade manager.

#include "common/TestMain.h"
#include "common/TextRecorder.h"

#include "session/TradingFixture.h"

#include "session/StoredPassword.h"
#include "tables/AccountTableProxyModel.h"
#include "tables/ClosedTradeTableProxyModel.h"
#include "tables/MessageTableProxyModel.h"
#include "tables/OfferTableProxyModel.h"
#include "tables/OrderTableProxyModel.h"
#include "tables/SummaryTableProxyModel.h"
#include "tables/TableSession.h"
#include "session/TradeManagerCommands.h"
#include "tables/TradeTableProxyModel.h"
#include "tables/TradeTableWidget.h"
#include "tables/TableView.h"
#include "tables/WatchListWidget.h"

#include "session/AccountTableModel.h"
#include "session/ClosedTradeTableModel.h"
#include "session/MessageTableModel.h"
#include "session/OfferTableModel.h"
#include "session/SummaryTableModel.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QTemporaryDir>
#include <QSortFilterProxyModel>

#include <cmath>

using namespace haverlund::brokerconnect;
using namespace hvdata::trading;

namespace {

// The facade's side of the tables, wired the way the facade wires them.
class SimTableSession : public TableSession
{
    Q_OBJECT

public:
    // Keeps the fixture by reference, so it must outlive this object; the tests declare it first
    // for that reason. Build the session before the login, since wire() passes on signals alone
    // and copies no rows that a store already holds.
    explicit SimTableSession(tradingtest::Fixture &fixture)
        : m_fixture(fixture)
        , m_commands(fixture.trades)
    {
        // The proxies must exist before the wiring below names them as receivers. The getters hand
        // these pointers out as they are, without a check.
        accounts = new AccountTableProxyModel(this);
        closedTrades = new ClosedTradeTableProxyModel(this);
        messages = new MessageTableProxyModel(this);
        offers = new OfferTableProxyModel(this);
        orders = new OrderTableProxyModel(this);
        summary = new SummaryTableProxyModel(this);
        trades = new TradeTableProxyModel(this);
        BrokerConnectTableModel *bridge = fixture.bridge();
        wire(bridge->accountTableModel(), accounts);
        wire(bridge->orderTableModel(), orders);
        wireOffers(bridge->offerTableModel(), offers);
        wire(bridge->tradeTableModel(), trades);
        wire(bridge->closedTradeTableModel(), closedTrades);
        wire(bridge->messageTableModel(), messages);
        wire(bridge->summaryTableModel(), summary);
        // Hands the facade's announcement on to the session, so a pane has to know the session and
        // not the facade.
        connect(fixture.facade.get(), &QBrokerConnect::tablesLoaded, this, &SimTableSession::tablesLoaded);
    }

    bool areTablesLoaded() const override { return m_fixture.facade->areTablesLoaded(); }
    bool isConnected() const override { return m_fixture.facade->isConnected(); }
    QDateTime serverTime() const override { return m_fixture.facade->serverTime(); }
    AccountTableProxyModel *accountTableModel() const override { return accounts; }
    ClosedTradeTableProxyModel *closedTradeTableModel() const override { return closedTrades; }
    MessageTableProxyModel *messageTableModel() const override { return messages; }
    OfferTableProxyModel *offerTableModel() const override { return offers; }
    OrderTableProxyModel *orderTableModel() const override { return orders; }
    SummaryTableProxyModel *summaryTableModel() const override { return summary; }
    TradeTableProxyModel *tradeTableModel() const override { return trades; }
    // In a const method the member is const as well, while the interface asks for a pointer that
    // can issue commands. The tests create the session non-const, so writing through this pointer
    // is allowed. The session keeps ownership.
    TradeCommands *tradeCommands() const override { return const_cast<TradeManagerCommands *>(&m_commands); }
    // There is no source of daily opens here and a request for one does nothing, so a test on this
    // session must not wait for values derived from the daily open.
    DailyOpenSource *dailyOpenSource() const override { return nullptr; }
    void requestDailyOpen(const QString &) override {}

    AccountTableProxyModel *accounts;
    ClosedTradeTableProxyModel *closedTrades;
    MessageTableProxyModel *messages;
    OfferTableProxyModel *offers;
    OrderTableProxyModel *orders;
    SummaryTableProxyModel *summary;
    TradeTableProxyModel *trades;

private:
    // Works for a store and a model whose signal and slot signatures fit: the connections name
    // member functions, so a mismatch stops the build instead of failing at run time.
    template <class Store, class Model>
    void wire(Store *store, Model *model)
    {
        connect(store, &Store::inserted, model, &Model::slotInsert);
        connect(store, &Store::updated, model, &Model::slotUpdate);
        connect(store, &Store::removed, model, &Model::slotDelete);
        connect(store, &Store::modelReset, model, &Model::reset);
    }
    // Makes the same four connections as wire() with the types written out; a signal added there
    // has to be added here too.
    void wireOffers(OfferTableModel *store, OfferTableProxyModel *model)
    {
        connect(store, &OfferTableModel::inserted, model, &OfferTableProxyModel::slotInsert);
        connect(store, &OfferTableModel::updated, model, &OfferTableProxyModel::slotUpdate);
        connect(store, &OfferTableModel::removed, model, &OfferTableProxyModel::slotDelete);
        connect(store, &OfferTableModel::modelReset, model, &OfferTableProxyModel::reset);
    }

    tradingtest::Fixture &m_fixture;
    TradeManagerCommands m_commands;
};

} // namespace

// Every test builds the fixture, then the session, then the pane, and logs in last. The pane is
// thus connected before the first record arrives and is destroyed before the models it shows.
class tst_SimTables : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls init() before each test function, so no case inherits a passphrase set by an
    // earlier one.
    void init() { setSessionPassphrase(QString()); }

    void panesFillAndCloseCellCloses()
    {
        tradingtest::Fixture f;
        SimTableSession tables(f);
        TradeTableWidget pane(&tables);
        QVERIFY(f.login());
        // Plain checks without polling: offers and accounts have to be in the proxies by the time
        // login() returns.
        QVERIFY(tables.offers->rowCount() > 0);
        QVERIFY(tables.accounts->rowCount() > 0);
        const QByteArray id = f.open("1", "T100", 10000, Buy);
        QVERIFY(!id.isEmpty());
        // The trade's row may come after open() has returned, hence the polling. The title is then
        // compared at once, so it must follow the row count without a further delay.
        QTRY_COMPARE(pane.proxy()->rowCount(), 1);
        QCOMPARE(pane.windowTitle(), QStringLiteral("Trades (1)"));
        // Calls the click handler directly, with an index of the pane's own proxy. Column 21 is
        // the cell that closes the trade at market.
        pane.tableClicked(pane.proxy()->index(0, 21));
        QTRY_COMPARE_WITH_TIMEOUT(pane.proxy()->rowCount(), 0, tradingtest::kWait);
        // An empty pane alone could mean that just the row was dropped; the fixture's own count
        // shows that the trade is gone from the store as well.
        QCOMPARE(f.storedTrades(), 0);
    }

    // The broker works a cross's pip cost out from the rate of the pair that converts its
    // quote currency, a number of seventeen digits. The watch list shows it with five
    // significant digits, in full at the column's width.
    void watchListShowsTheWorkedOutPipCost()
    {
        tradingtest::Fixture f;
        SimTableSession tables(f);
        // Deletes the folder when it goes out of scope. It is declared before the widget, so it is
        // still there while the widget lives.
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("watchlists"));
        QVERIFY(QDir().mkpath(folder));
        QFile list(folder + QStringLiteral("/Crosses"));
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write("EUR/USD\nEUR/GBP\nUS30\n");
        // Closing flushes the text to disk, which has to happen before the widget below is given
        // the folder.
        list.close();
        WatchListWidget widget(&tables, nullptr, folder);
        widget.resize(1900, 300);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        QVERIFY(f.login());
        TableView *view = widget.tableView();
        QAbstractItemModel *rows = widget.proxy();
        // Searches afresh on each call because rows arrive while the test polls. The -1 for a
        // missing instrument keeps the QTRY_VERIFY below waiting.
        const auto rowOf = [&](const char *instrument) {
            for (int row = 0; row < rows->rowCount(); ++row)
                if (rows->index(row, 1).data().toByteArray() == instrument)
                    return row;
            return -1;
        };
        QTRY_VERIFY(rowOf("EUR/GBP") >= 0);
        // A plain index does not follow rows that move, so it is taken once the row is there and
        // holds while the rows stay in place.
        const QModelIndex cross = rows->index(rowOf("EUR/GBP"), 21);
        // Worked out from GBP/USD once its rate is there: the full double has many digits.
        const auto raw = [&] { return QString::number(cross.data().toDouble(), 'g', 17); };
        // A value still at 0 prints as one character, so polling goes on until the long number has
        // arrived.
        QTRY_VERIFY_WITH_TIMEOUT(raw().size() > 12, tradingtest::kWait);
        // A hidden column draws nothing; without this check the text comparison below would fail
        // with an empty list and no hint of the cause.
        QVERIFY(!view->isColumnHidden(21));
        view->scrollTo(cross, QAbstractItemView::PositionAtCenter);

        // What the view draws in the cell: the value with five significant digits, not cut.
        TextRecorder drawn(view->viewport()->size());
        // Renders the viewport and not the whole view, since visualRect() answers in viewport
        // coordinates. Headers would shift the recorded texts against the cell.
        view->viewport()->render(&drawn);
        const QRect cell = view->visualRect(cross);
        QStringList inCell;
        // A text counts as the cell's when its centre lies inside, which tolerates a text
        // rectangle that is somewhat larger than the cell.
        for (const TextRecorder::Text &t : qAsConst(drawn.texts))
            if (cell.contains(t.rect.center().toPoint()))
                inCell << t.text;
        const QLocale locale = view->locale();
        const double value = cross.data().toDouble();
        // Places needed for five significant digits. For 1.2345678 the logarithm's floor is 0,
        // giving 4 places and 1.2346; for 0.12670 it is -1, giving 5. The value has to be above
        // zero.
        const int decimals = 4 - int(std::floor(std::log10(value)));
        QString expected = locale.toString(value, 'f', decimals);
        // Trailing zeros are not shown, so 0.12670 is expected as 0.1267.
        while (expected.endsWith(QLatin1Char('0')))
            expected.chop(1);
        // Comparing the whole list also catches a text drawn twice in the cell or shortened with
        // an ellipsis.
        QCOMPARE(inCell, QStringList{expected});
        QVERIFY2(view->columnWidth(21) >= view->fontMetrics().horizontalAdvance(expected),
                 qPrintable(QStringLiteral("%1 px for %2").arg(view->columnWidth(21)).arg(expected)));
    }

    void changeStopEntriesMoveTheStop()
    {
        tradingtest::Fixture f;
        SimTableSession tables(f);
        TradeTableWidget pane(&tables);
        QVERIFY(f.login());
        const QByteArray id = f.open("1", "T100", 10000, Buy);
        QVERIFY(!id.isEmpty());
        QTRY_COMPARE(tables.trades->rowCount(), 1);
        // The index comes from the session's trade model, not from the pane's proxy. The caller
        // owns the menu, and its submenus are used until the end of the test.
        QScopedPointer<QMenu> menu(pane.createContextMenuFor(tables.trades->index(0, 0)));
        QMenu *stopMarket = nullptr;
        // Finds the submenu by its title, so entries may be added or reordered around it;
        // action->menu() is null for plain entries.
        for (QAction *action : menu->actions()) {
            if (action->menu() && action->text() == QLatin1String("Change Stop to Market"))
                stopMarket = action->menu();
        }
        QVERIFY(stopMarket);
        QAction *tenPips = stopMarket->actions().at(1);
        // The rate is whatever follows the last space of the label, read with the locale's decimal
        // separator. It is read before the trigger, so the order is measured against what the user
        // saw.
        const double labelled = QLocale().toDouble(tenPips->text().section(' ', -1));
        tenPips->trigger();
        // The stop order appears at the rate the label showed (prices do not move here).
        QVERIFY(QTest::qWaitFor([&] {
            for (const auto &o : f.bridge()->orderTableModel()->records())
                if (o.tradeId == id && o.type == "S")
                    return true;
            return false;
        }, tradingtest::kWait));
        double stopRate = 0;
        for (const auto &o : f.bridge()->orderTableModel()->records())
            if (o.tradeId == id && o.type == "S")
                stopRate = o.rate;
        QVERIFY2(qAbs(stopRate - labelled) < 1e-9, qPrintable(QString::number(stopRate, 'g', 10)));

        // An entry below the open rate edits that same stop.
        QMenu *stopEntry = nullptr;
        for (QAction *action : menu->actions()) {
            if (action->menu() && action->text() == QLatin1String("Change Stop to Entry"))
                stopEntry = action->menu();
        }
        QVERIFY(stopEntry);
        // Stays null if no entry has that label. The enabled state matters too, because trigger()
        // on a disabled action does nothing and the wait below would run out.
        QAction *minus10 = nullptr;
        for (QAction *action : stopEntry->actions()) {
            if (action->text().startsWith(QLatin1String("Minus 10 Pips")))
                minus10 = action;
        }
        QVERIFY(minus10 && minus10->isEnabled());
        const double entryRate = QLocale().toDouble(minus10->text().section(' ', -1));
        minus10->trigger();
        // A stop exists already, so finding one proves nothing; the wait needs the new rate as
        // well.
        QVERIFY(QTest::qWaitFor([&] {
            for (const auto &o : f.bridge()->orderTableModel()->records())
                if (o.tradeId == id && o.type == "S" && qAbs(o.rate - entryRate) < 1e-9)
                    return true;
            return false;
        }, tradingtest::kWait));
        // Adds 1 for each match. A total of 2 would mean that a second stop was placed beside the
        // first instead of the first being edited.
        int stops = 0;
        for (const auto &o : f.bridge()->orderTableModel()->records())
            stops += o.tradeId == id && o.type == "S";
        QCOMPARE(stops, 1);
    }
};

// The .moc include after this is needed because classes with Q_OBJECT are defined in this .cpp and
// not in a header.
VANTOREL_TEST_CLASS(tst_SimTables)
#include "tst_SimTables.moc"

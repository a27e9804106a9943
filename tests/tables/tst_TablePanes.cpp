/*
 * Exercises the trading table panes through a fake session that stands in for the tables and the
 * command channel. A test inserts rows with slotInsert, builds a pane on the session, then asks
 * for a context menu, clicks a cell or reads a cell's text. Triggered actions end up as strings in
 * session.commands.calls, in order and with their arguments, and the tests compare that list.
 * Calls accumulate within a test, so later checks read the last entry or the whole list, while a
 * new session per test keeps tests independent.
 */
#include "common/TestMain.h"

#include "FakeTableSession.h"
#include "tables/AccountTableWidget.h"
#include "tables/ButtonItemDelegate.h"
#include "tables/ClosedTradeTableWidget.h"
#include "tables/DecimalPrecisionItemDelegate.h"
#include "tables/MessageTableWidget.h"
#include "tables/OrderTableWidget.h"
#include "tables/SummaryTableWidget.h"
#include "tables/StyledItemDelegate.h"
#include "tables/TableView.h"
#include "tables/TradeBlotterWidget.h"
#include "tables/TradeTableWidget.h"
#include "tables/TradingCommandActions.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTabWidget>
#include <QTest>

using namespace haverlund::brokerconnect;

namespace {

// Flattens the top level of a menu into strings, with "-" for a separator, so one comparison
// covers wording, order and grouping. A submenu contributes its title only.
QStringList texts(const QMenu *menu)
{
    QStringList result;
    for (QAction *action : menu->actions())
        result << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return result;
}

// Matches only actions that own a menu, so a plain entry with the same text is passed over. The
// result belongs to the given menu and is valid only as long as that lives. Callers use it without
// a null check, so the title must match exactly.
QMenu *submenu(const QMenu *menu, const QString &title)
{
    for (QAction *action : menu->actions()) {
        if (action->menu() && action->text() == title)
            return action->menu();
    }
    return nullptr;
}

// Finds the first top-level action with exactly this text, trailing dots included; entries inside
// submenus are not searched.
QAction *entry(const QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// Formats a price as the menu labels do: six significant digits in the default locale. The 'g'
// format drops trailing zeros, so 1.1020 reads 1.102 and 1.1000 would read 1.1.
QString rate(double value)
{
    return QLocale().toString(value, 'g', 6);
}

// One instrument quoted at Bid 1.1018 and Ask 1.1020, with a buy (TB, source row 0) and a sell
// (TS, source row 1) both opened at 1.1. The market stands 18 to 20 pips above entry, which
// decides which entry moves are enabled.
struct TradesFixture {
    FakeTableSession session;
    TradesFixture()
    {
        session.offers->slotInsert(fixtures::offer("1", "EUR/USD", 1.1018, 1.1020));
        session.trades->slotInsert(fixtures::trade("TB", "1", "B", 1.1));
        session.trades->slotInsert(fixtures::trade("TS", "1", "S", 1.1));
        // Trade commands are recorded only for ids in this list, so a test that expects a close or
        // a stop move needs its trade here as well as in the table.
        session.commands.knownTrades = {"TB", "TS"};
        session.setTablesLoaded();
    }
};

} // namespace

// Qt Test runs each private slot as a test of its own. A slot whose name ends in _data is not a
// test but fills the rows for the slot it is named after.
class tst_TablePanes : public QObject
{
    Q_OBJECT

private slots:

    void tradeMenuLayout()
    {
        TradesFixture f;
        TradeTableWidget pane(&f.session);
        // The index comes from the session's own table, not from the pane's sorted proxy, so row 0
        // is TB whatever the view's order. The caller owns the returned menu, hence the scoped
        // pointer.
        QScopedPointer<QMenu> menu(pane.createContextMenuFor(f.session.trades->index(0, 0)));
        QVERIFY(menu);
        QCOMPARE(texts(menu.data()),
                 (QStringList{"Edit Stop Order...", "Edit Limit Order...", "-", "Close Partial", "Close Trade",
                              "Close All EUR/USD Trades", "Flatten Everything", "-", "Change Stop to Break Even",
                              "Change Stop to Market", "Change Stop to Entry", "-", "Change Limit to Market",
                              "Change Limit to Entry"}));
        // Each edit action carries the ids it needs, the trade id as its data and the account as a
        // property, so it does not depend on the selection when it is triggered.
        QCOMPARE(entry(menu.data(), "Edit Stop Order...")->data().toString(), QStringLiteral("TB"));
        QCOMPARE(entry(menu.data(), "Edit Stop Order...")->property("accountId").toString(), QStringLiteral("ACC1"));

        QMenu *partial = submenu(menu.data(), "Close Partial");
        QCOMPARE(partial->actions().size(), 10);
        // percent() returns a QChar in Qt 5 and a QString in Qt 6; the explicit QString accepts
        // both.
        const QString percent = QString(QLocale().percent());
        QCOMPARE(partial->actions().first()->text(), "100 " + percent);
        QCOMPARE(partial->actions().last()->text(), "10 " + percent);
        QCOMPARE(partial->actions().first()->property("percent").toDouble(), 1.0);
        QCOMPARE(partial->actions().last()->property("percent").toDouble(), 0.1);
        // The entries fall from 100 to 10 percent in steps of 10, so index 5 is 100 - 5 * 10 = 50
        // percent and sends the fraction 0.5.
        partial->actions().at(5)->trigger();
        QCOMPARE(f.session.commands.calls, QStringList{"closeTradePartial TB 0.5"});
    }

    void noMenuBelowTheLastRow()
    {
        TradesFixture f;
        TradeTableWidget pane(&f.session);
        pane.resize(600, 400);
        pane.show();
        // Row geometry is only dependable once the window is laid out and exposed; without the
        // wait, the positions used below could miss the rows.
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        // The pane is 400 pixels high and holds two rows, so y = 390 lies in the empty area
        // beneath them. A position without a row gives a null menu, just as an invalid index does.
        QVERIFY(!pane.createContextMenu(QPoint(5, 390)));
        QVERIFY(!pane.createContextMenuFor(QModelIndex()));
        // Positions refer to what is displayed, so the rectangle is asked for with a proxy index,
        // unlike createContextMenuFor, which takes a source index.
        const QRect firstRow = pane.tableView()->visualRect(pane.proxy()->index(0, 0));
        QScopedPointer<QMenu> menu(pane.createContextMenu(firstRow.center()));
        QVERIFY(menu);
    }

    // The labels and the orders of the market moves start from the same price, the one the
    // position closes at: the Bid for a buy, the Ask for a sell.
    void marketMovesSendTheLabelledRate_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("word");
        QTest::addColumn<double>("stop5");
        QTest::addColumn<double>("limit10");
        // For the buy, a stop 5 pips under the Bid is 1.1013 and a limit 10 pips over it is
        // 1.1028. For the sell, measured from the Ask, they are 1.1025 and 1.1010.
        QTest::newRow("buy from the bid") << 0 << "Minus " << 1.1018 - 0.0005 << 1.1018 + 0.0010;
        QTest::newRow("sell from the ask") << 1 << "Plus " << 1.1020 + 0.0005 << 1.1020 - 0.0010;
    }

    void marketMovesSendTheLabelledRate()
    {
        QFETCH(int, row);
        QFETCH(QString, word);
        QFETCH(double, stop5);
        QFETCH(double, limit10);
        TradesFixture f;
        TradeTableWidget pane(&f.session);
        QScopedPointer<QMenu> menu(pane.createContextMenuFor(f.session.trades->index(row, 0)));
        QMenu *stopMarket = submenu(menu.data(), "Change Stop to Market");
        QCOMPARE(stopMarket->actions().size(), 10);
        QAction *first = stopMarket->actions().first();
        QCOMPARE(first->text(), QStringLiteral("%1%2 Pips ~ %3").arg(word).arg(5).arg(rate(stop5)));
        // The property is negative for both sides even though the sell label says "Plus". The side
        // of the trade turns it into a direction, so the sign must not be read as up or down in
        // price.
        QCOMPARE(first->property("pips").toInt(), -5);
        QCOMPARE(stopMarket->actions().last()->property("pips").toInt(), -50);
        for (QAction *action : stopMarket->actions())
            QVERIFY(action->isEnabled());

        first->trigger();
        QCOMPARE(f.session.commands.calls.size(), 1);
        // The recorded call is split at spaces: word 0 is the command, word 2 the rate and word 3
        // the order kind, S for a stop or L for a limit.
        const QStringList sent = f.session.commands.calls.first().split(' ');
        QCOMPARE(sent.at(0), QStringLiteral("moveStopLimitOrderRate"));
        QCOMPARE(sent.at(3), QStringLiteral("S"));
        // The sent rate is compared with a tolerance because it is computed in floating point and
        // has been through text. The label is checked separately, after rounding the sent rate the
        // same way.
        QVERIFY(qAbs(sent.at(2).toDouble() - stop5) < 1e-12);
        QVERIFY(first->text().endsWith(rate(sent.at(2).toDouble())));

        QMenu *limitMarket = submenu(menu.data(), "Change Limit to Market");
        QCOMPARE(limitMarket->actions().size(), 10);
        QAction *limit = limitMarket->actions().first();
        QVERIFY(limit->text().endsWith(rate(limit10)));
        QCOMPARE(limit->property("pips").toInt(), -10);
        QCOMPARE(limitMarket->actions().last()->property("pips").toInt(), -100);
        limit->trigger();
        // The stop move is still in the list, so the limit move is the last entry rather than the
        // first.
        const QStringList sentLimit = f.session.commands.calls.last().split(' ');
        QCOMPARE(sentLimit.at(3), QStringLiteral("L"));
        QVERIFY(qAbs(sentLimit.at(2).toDouble() - limit10) < 1e-12);
    }

    // Checks the entry-based moves for the buy opened at 1.1, where one pip is 0.0001: plus 25
    // pips gives 1.1025 and minus 25 gives 1.0975.
    void stopToEntryWorkedExample()
    {
        TradesFixture f;
        TradeTableWidget pane(&f.session);
        QScopedPointer<QMenu> menu(pane.createContextMenuFor(f.session.trades->index(0, 0)));
        QMenu *stopEntry = submenu(menu.data(), "Change Stop to Entry");
        QStringList shown;
        QList<bool> enabled;
        QList<int> pips;
        for (QAction *action : stopEntry->actions()) {
            // Separators go into the text list only. It therefore has twelve items while the
            // enabled and pips lists have ten, and positions in them do not line up after the
            // first separator.
            if (action->isSeparator()) {
                shown << "-";
                continue;
            }
            shown << action->text();
            enabled << action->isEnabled();
            pips << action->property("pips").toInt();
        }
        QCOMPARE(shown, (QStringList{"Plus 25 Pips = " + rate(1.1025), "Plus 20 Pips = " + rate(1.102),
                                      "Plus 15 Pips = " + rate(1.1015), "Plus 10 Pips = " + rate(1.101),
                                      "Plus 5 Pips = " + rate(1.1005), "-", "Minus 5 Pips = " + rate(1.0995),
                                      "Minus 10 Pips = " + rate(1.099), "Minus 15 Pips = " + rate(1.0985),
                                      "Minus 20 Pips = " + rate(1.098), "Minus 25 Pips = " + rate(1.0975), "-"}));
        // 1.1025 and 1.1020 lie above the Bid of 1.1018, where a buy's stop cannot go, so those
        // two are off. 1.1015 is the first one below it, and everything further down is enabled.
        QCOMPARE(enabled, (QList<bool>{false, false, true, true, true, true, true, true, true, true}));
        QCOMPARE(pips, (QList<int>{25, 20, 15, 10, 5, -5, -10, -15, -20, -25}));
        // Indexes into actions() count separators: the five "Plus" entries take 0 to 4 and the
        // separator 5, so 6 is "Minus 5 Pips". Unlike the market moves, this command sends pips
        // relative to entry, not a rate.
        stopEntry->actions().at(6)->trigger();
        QCOMPARE(f.session.commands.calls, QStringList{"moveStopFromEntryInPips TB -5"});

        QMenu *limitEntry = submenu(menu.data(), "Change Limit to Entry");
        QList<int> limitPips;
        QStringList limitTexts;
        for (QAction *action : limitEntry->actions()) {
            if (!action->isSeparator()) {
                limitPips << action->property("pips").toInt();
                limitTexts << action->text();
            }
        }
        // For the limit the pips sign runs against the label on this buy: the first entry holds 50
        // but reads "Minus 50 Pips", 1.1 - 0.0050 = 1.095, and the last holds -50 and reads 1.105.
        QCOMPARE(limitPips, (QList<int>{50, 40, 30, 20, 10, -10, -20, -30, -40, -50}));
        QCOMPARE(limitTexts.first(), "Minus 50 Pips = " + rate(1.095));
        QCOMPARE(limitTexts.last(), "Plus 50 Pips = " + rate(1.105));
    }

    void sellEntryEnabling()
    {
        // A sell position with the market above its open rate: stops below the Ask are off.
        FakeTableSession session;
        session.offers->slotInsert(fixtures::offer("1", "EUR/USD", 1.1018, 1.1020));
        session.trades->slotInsert(fixtures::trade("TS", "1", "S", 1.1));
        TradeTableWidget pane(&session);
        QScopedPointer<QMenu> menu(pane.createContextMenuFor(session.trades->index(0, 0)));
        QMenu *stopEntry = submenu(menu.data(), "Change Stop to Entry");
        for (QAction *action : stopEntry->actions()) {
            if (action->isSeparator())
                continue;
            // The rate is the last space-separated word of the label. Reading it back from the
            // rounded text makes the boundary exact: "1.102" parses to the same double as the
            // literal 1.1020, so a stop right at the Ask counts as enabled.
            const double r = action->text().section(' ', -1).toDouble();
            QCOMPARE(action->isEnabled(), !(r < 1.1020));
        }
    }

    void commandsNeedAnExistingTrade()
    {
        TradesFixture f;
        TradeTableWidget pane(&f.session);
        // The menu is built while TB is still open and triggered after it is gone, as when a
        // position closes under an open menu. The actions keep their ids, so the check for a
        // living trade has to happen at trigger time.
        QScopedPointer<QMenu> menu(pane.createContextMenuFor(f.session.trades->index(0, 0)));
        f.session.commands.knownTrades.clear(); // closed meanwhile
        f.session.trades->slotDelete("TB");
        entry(menu.data(), "Close Trade")->trigger();
        submenu(menu.data(), "Change Stop to Market")->actions().first()->trigger();
        QVERIFY(f.session.commands.calls.isEmpty());
        // These two do not refer to a single trade, one being bound to the offer id and the other
        // to nothing, so they are still sent after TB has gone.
        entry(menu.data(), "Close All EUR/USD Trades")->trigger();
        entry(menu.data(), "Flatten Everything")->trigger();
        QCOMPARE(f.session.commands.calls, (QStringList{"closeAllTradesByOfferId 1", "flattenEverything"}));
    }

    void closeCellClosesTheTrade()
    {
        TradesFixture f;
        TradeTableWidget pane(&f.session);
        // The proxy may sort the rows in either order, so TB is looked up by the id in column 0.
        // With two trades, it is in row 1 if it is not in row 0.
        const int row = pane.proxy()->index(0, 0).data().toString() == QLatin1String("TB") ? 0 : 1;
        const QModelIndex closeCell = pane.proxy()->index(row, 21);
        const QModelIndex plCell = pane.proxy()->index(row, 20);
        // tableClicked takes a proxy index and acts according to the column: 21 closes the trade,
        // while its neighbour 20 must send nothing.
        pane.tableClicked(plCell);
        QVERIFY(f.session.commands.calls.isEmpty());
        pane.tableClicked(closeCell);
        QCOMPARE(f.session.commands.calls, QStringList{"closeTrade TB 0"});
        // The fake only records the close and leaves the row in place, so the title still counts
        // two trades.
        QCOMPARE(pane.windowTitle(), QStringLiteral("Trades (2)"));
    }

    void editEntriesOpenTheDialogs()
    {
        TradesFixture f;
        QStringList opened;
        TradeTableWidget pane(&f.session);
        // Installing an opener replaces the real dialogs, so the test can record which kind, id
        // and account were asked for without a window waiting for input.
        pane.setEditDialogOpener([&opened](EditDialog kind, const QString &id, const QString &account, QWidget *) {
            opened << QStringLiteral("%1 %2 %3").arg(int(kind)).arg(id, account);
        });
        QScopedPointer<QMenu> menu(pane.createContextMenuFor(f.session.trades->index(1, 0)));
        entry(menu.data(), "Edit Limit Order...")->trigger();
        QCOMPARE(opened, QStringList{QStringLiteral("%1 TS ACC1").arg(int(EditDialog::PositionLimit))});
    }

    void ordersPane()
    {
        FakeTableSession session;
        session.offers->slotInsert(fixtures::offer("1", "EUR/USD", 1.1, 1.2));
        session.orders->slotInsert(fixtures::order("O1", "LE"));
        session.orders->slotInsert(fixtures::order("O2", "SE"));
        session.orders->slotInsert(fixtures::order("O3", "SE"));
        session.orders->slotInsert(fixtures::order("O4", "S"));
        OrderTableWidget pane(&session);
        // Four orders are in the table but three are counted: O4 has type "S" and is left out,
        // while the "LE" and "SE" orders are included.
        QCOMPARE(pane.windowTitle(), QStringLiteral("Orders (3)"));
        session.orders->slotDelete("O3");
        QCOMPARE(pane.windowTitle(), QStringLiteral("Orders (2)"));

        QVERIFY(!pane.createContextMenuFor(QModelIndex()));
        QScopedPointer<QMenu> menu(pane.createContextMenuFor(session.orders->index(0, 0)));
        QCOMPARE(texts(menu.data()), (QStringList{"Edit Entry Order...", "Edit Stop Order...", "Edit Limit Order...", "-",
                                                  "Cancel Order", "Cancel All Orders", "Cancel All EUR/USD Orders",
                                                  "Flatten Everything"}));
        // Editing an entry order is announced by a signal with order and account id and not sent
        // as a command, which is why the list of calls further down has only the three
        // cancellations.
        QSignalSpy modify(&pane, &OrderTableWidget::showModifyOrder);
        entry(menu.data(), "Edit Entry Order...")->trigger();
        QCOMPARE(modify.count(), 1);
        QCOMPARE(modify.first().at(0).toString(), QStringLiteral("O1"));
        QCOMPARE(modify.first().at(1).toString(), QStringLiteral("ACC1"));
        entry(menu.data(), "Cancel Order")->trigger();
        entry(menu.data(), "Cancel All Orders")->trigger();
        entry(menu.data(), "Cancel All EUR/USD Orders")->trigger();
        QCOMPARE(session.commands.calls,
                 (QStringList{"deleteOrder O1 ACC1", "deleteAllOrders", "deleteAllOrdersOfferId 1"}));
    }

    // Compares a pane built before the tables load with one built after. Both must hide the
    // internal columns, since a pane can exist before the login that fills its tables.
    void paneIsPreparedWhenTablesLoad()
    {
        FakeTableSession session;
        session.orders->slotInsert(fixtures::order("O1", "LE"));
        OrderTableWidget before(&session);
        // Internal columns are hidden before the first login as well.
        QVERIFY(before.tableView()->isColumnHidden(1));
        session.setTablesLoaded();
        QVERIFY(before.tableView()->isColumnHidden(1));
        QVERIFY(!before.tableView()->isColumnHidden(39));
        OrderTableWidget after(&session);
        QVERIFY(after.tableView()->isColumnHidden(1));
        // Visible order: OrderID, AccountID, Instrument, BuySell, Rate, Type, ...
        QHeaderView *header = after.tableView()->horizontalHeader();
        QStringList visible;
        // Columns are moved as well as hidden, so the loop walks visual positions and maps each to
        // its logical column before reading the header. Iterating logical columns would give the
        // model's order, not the one on screen.
        for (int visual = 0; visual < header->count(); ++visual) {
            const int logical = header->logicalIndex(visual);
            if (!header->isSectionHidden(logical))
                visible << session.orders->headerData(logical, Qt::Horizontal).toString();
        }
        QCOMPARE(visible, (QStringList{"OrderID", "AccountID", "Instrument", "BuySell", "Rate", "Type", "Status",
                                       "Amount", "ExpireDate", "Stop", "Limit"}));
        session.setTablesLoaded(); // a second login keeps the same layout
        QStringList again;
        for (int visual = 0; visual < header->count(); ++visual) {
            const int logical = header->logicalIndex(visual);
            if (!header->isSectionHidden(logical))
                again << session.orders->headerData(logical, Qt::Horizontal).toString();
        }
        QCOMPARE(again, visible);
    }

    // Trade rates keep the instrument's digits ("1.24000", not "1.24"); a zero stop stays as it is.
    void tradeRatesShowTheInstrumentsDigits()
    {
        FakeTableSession session;
        session.offers->slotInsert(fixtures::offer("1", "EUR/USD", 1.24868, 1.2488));
        // The final argument is the number of digits for this instrument, so its rates are
        // expected with three decimals, against five for EUR/USD.
        session.offers->slotInsert(fixtures::offer("4", "USD/JPY", 135.2, 135.22, 0.01, 3));
        session.trades->slotInsert(fixtures::trade("T1", "1", "B", 1.24));
        session.trades->slotInsert(fixtures::trade("T2", "4", "S", 135.2));
        session.setTablesLoaded();
        TradeTableWidget pane(&session);
        QAbstractItemModel *model = pane.tableView()->model();
        QStyleOptionViewItem option;
        // The C locale fixes the decimal point, so the expected texts hold on any machine.
        option.locale = QLocale::c();
        // Looks the row up by the id in column 0, as the view may sort, and asks the column's
        // delegate for the text. "none" means the column lacks a rate delegate and "no row" that
        // the id was not found, so a failed comparison shows which it was.
        const auto text = [&](const QByteArray &id, int column) {
            for (int row = 0; row < model->rowCount(); ++row) {
                if (model->index(row, 0).data().toByteArray() != id)
                    continue;
                auto *delegate = qobject_cast<DecimalPrecisionItemDelegate *>(
                    pane.tableView()->itemDelegateForColumn(column));
                return delegate ? delegate->cellText(option, model->index(row, column)) : QStringLiteral("none");
            }
            return QStringLiteral("no row");
        };
        QCOMPARE(text("T1", 7), QStringLiteral("1.24000"));
        QCOMPARE(text("T2", 7), QStringLiteral("135.200"));
        QCOMPARE(text("T1", 22), QStringLiteral("0"));

        auto order = fixtures::order("O1", "LE");
        // The offer id links the order to EUR/USD, whose five digits turn 1.245 into "1.24500".
        order.offerId = "1";
        order.rate = 1.245;
        session.orders->slotInsert(order);
        OrderTableWidget orders(&session);
        auto *delegate = qobject_cast<DecimalPrecisionItemDelegate *>(orders.tableView()->itemDelegateForColumn(2));
        QVERIFY(delegate);
        QCOMPARE(delegate->cellText(option, orders.tableView()->model()->index(0, 2)), QStringLiteral("1.24500"));
    }

    // Closed-trade rates keep the instrument's digits; account money shows cents, and
    // thousands beyond 9999 as before; amounts stay whole.
    void tableNumberFormats_data()
    {
        QTest::addColumn<QString>("pane");
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        QTest::newRow("open rate, 5 digits") << "closed" << QByteArray("T1") << 10 << "1.24000";
        QTest::newRow("close rate, 5 digits") << "closed" << QByteArray("T1") << 17 << "1.24850";
        QTest::newRow("open rate, 3 digits") << "closed" << QByteArray("T2") << 10 << "135.200";
        QTest::newRow("close rate, 3 digits") << "closed" << QByteArray("T2") << 17 << "135.250";
        // 50123.37 is beyond 9999, so it is divided by 1000 and shown as 50.12, a thin space
        // (U+2009) and K. The 1234.5 below stays under the limit and keeps its full value with two
        // decimals.
        QTest::newRow("balance in thousands") << "accounts" << QByteArray("A1") << 3 << QString::fromUtf8("50.12\u2009K");
        QTest::newRow("small balance") << "accounts" << QByteArray("A2") << 3 << "1234.50";
        QTest::newRow("equity") << "accounts" << QByteArray("A2") << 16 << "1240.00";
        // The test never sets this field on account A2, so the row covers a zero amount, which
        // must still show two decimals.
        QTest::newRow("no margin used") << "accounts" << QByteArray("A2") << 6 << "0.00";
        QTest::newRow("day loss") << "accounts" << QByteArray("A2") << 17 << "-12.30";
        QTest::newRow("gross P/L") << "accounts" << QByteArray("A2") << 19 << "5.50";
        QTest::newRow("amount limit") << "accounts" << QByteArray("A2") << 11 << "5000";
        QTest::newRow("summary sell average") << "summary" << QByteArray("1") << 5 << "1.24000";
        QTest::newRow("summary buy average") << "summary" << QByteArray("1") << 8 << "1.24500";
        QTest::newRow("summary buy close") << "summary" << QByteArray("1") << 6 << "1.24900";
    }

    void tableNumberFormats()
    {
        QFETCH(QString, pane);
        QFETCH(QByteArray, row);
        QFETCH(int, column);
        QFETCH(QString, text);
        FakeTableSession session;
        session.offers->slotInsert(fixtures::offer("1", "EUR/USD", 1.24868, 1.2488));
        session.offers->slotInsert(fixtures::offer("4", "USD/JPY", 135.2, 135.22, 0.01, 3));
        const auto closed = [](const QByteArray &id, const QByteArray &offerId, double open, double close) {
            haverlund::brokerconnect::ClosedTrade t;
            t.tradeId = id;
            t.offerId = offerId;
            t.buySell = "B";
            t.amount = 10000;
            t.openRate = open;
            t.closeRate = close;
            return t;
        };
        session.closedTrades->slotInsert(closed("T1", "1", 1.24, 1.2485));
        session.closedTrades->slotInsert(closed("T2", "4", 135.2, 135.25));
        haverlund::brokerconnect::Account big;
        big.accountId = "A1";
        big.balance = 50123.37;
        session.accounts->slotInsert(big);
        haverlund::brokerconnect::Account small;
        small.accountId = "A2";
        small.balance = 1234.5;
        small.equity = 1240;
        small.dayPl = -12.3;
        small.grossPl = 5.5;
        small.amountLimit = 5000;
        session.accounts->slotInsert(small);
        haverlund::brokerconnect::Summary summary;
        summary.offerId = "1";
        summary.sellAvgOpen = 1.24;
        summary.buyAvgOpen = 1.245;
        summary.buyClose = 1.249;
        session.summary->slotInsert(summary);
        session.setTablesLoaded();
        ClosedTradeTableWidget closedPane(&session);
        AccountTableWidget accountPane(&session);
        SummaryTableWidget summaryPane(&session);

        // All three panes are built for each data row, and only the one named in the row is
        // examined.
        TableView *view = pane == QLatin1String("closed") ? closedPane.tableView()
                          : pane == QLatin1String("accounts") ? accountPane.tableView()
                                                              : summaryPane.tableView();
        QAbstractItemModel *model = view->model();
        QModelIndex cell;
        // Column 0 holds the row's key in all three tables: trade id, account id or offer id. If
        // nothing matches, the index stays invalid and the check after the loop fails.
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->index(r, 0).data().toByteArray() == row)
                cell = model->index(r, column);
        QVERIFY(cell.isValid());
        QStyleOptionViewItem option;
        option.locale = QLocale::c();
        QString shown;
        // The text is taken from whichever delegate the column has, rate first, then button, then
        // the view's default. The default one takes the locale directly and the column number,
        // because it has no style option here.
        if (auto *rates = qobject_cast<DecimalPrecisionItemDelegate *>(view->itemDelegateForColumn(column)))
            shown = rates->cellText(option, cell);
        else if (auto *button = qobject_cast<ButtonItemDelegate *>(view->itemDelegateForColumn(column)))
            shown = button->buttonText(option, cell);
        else
            shown = view->defaultDelegate()->cellText(cell.data(), QLocale::c(), column);
        QCOMPARE(shown, text);
    }

    void internalSummaryColumnsHiddenBeforeLogin()
    {
        FakeTableSession session;
        SummaryTableWidget pane(&session);
        QAbstractItemModel *model = pane.tableView()->model();
        QVERIFY(model);
        for (int column = 0; column < model->columnCount(); ++column) {
            // Internal columns are found by header name here, so the check follows them if they
            // move. The checks by number after the loop keep the test from passing when neither
            // name exists.
            const QString name = model->headerData(column, Qt::Horizontal).toString();
            if (name == QLatin1String("OfferID") || name == QLatin1String("DefaultSortOrder"))
                QVERIFY2(pane.tableView()->isColumnHidden(column), qPrintable(name));
        }
        QVERIFY(pane.tableView()->isColumnHidden(0));
        QVERIFY(pane.tableView()->isColumnHidden(1));
    }

    void summaryPane()
    {
        FakeTableSession session;
        Summary s;
        s.offerId = "1";
        s.instrument = "EUR/USD";
        session.summary->slotInsert(s);
        session.setTablesLoaded();
        SummaryTableWidget pane(&session);
        QCOMPARE(pane.windowTitle(), QStringLiteral("Summary"));
        pane.tableClicked(pane.proxy()->index(0, 2));
        QVERIFY(session.commands.calls.isEmpty());
        // Clicking column 7 closes the buy side and column 6 the sell side. The call's first
        // number is the offer id and the second the side, 1 for buy and 2 for sell, so "Close All
        // EUR/USD Long" sends the same call as column 7.
        pane.tableClicked(pane.proxy()->index(0, 7));
        pane.tableClicked(pane.proxy()->index(0, 6));
        QCOMPARE(session.commands.calls,
                 (QStringList{"closeAllTradesByTypeOfferId 1 1", "closeAllTradesByTypeOfferId 1 2"}));
        QScopedPointer<QMenu> menu(pane.createContextMenuFor(session.summary->index(0, 0)));
        QCOMPARE(texts(menu.data()), (QStringList{"Close All EUR/USD Trades", "Close All EUR/USD Short",
                                                  "Close All EUR/USD Long", "Flatten Everything"}));
        entry(menu.data(), "Close All EUR/USD Long")->trigger();
        QCOMPARE(session.commands.calls.last(), QStringLiteral("closeAllTradesByTypeOfferId 1 1"));
    }

    void panesWithoutMenus()
    {
        FakeTableSession session;
        Account a;
        a.accountId = "A";
        session.accounts->slotInsert(a);
        session.setTablesLoaded();
        AccountTableWidget accounts(&session);
        // Accounts have no context menu even for a valid row, so callers must be ready for a null
        // result.
        QVERIFY(!accounts.createContextMenuFor(session.accounts->index(0, 0)));
        QCOMPARE(accounts.windowTitle(), QStringLiteral("Accounts"));
        MessageTableWidget messages(&session);
        QCOMPARE(messages.windowTitle(), QStringLiteral("Messages"));
        QCOMPARE(messages.tableView()->placeholderText(), QStringLiteral("<big>No messages</big>"));
        ClosedTradeTableWidget closed(&session);
        QCOMPARE(closed.windowTitle(), QStringLiteral("Closed Trades (0)"));
    }

    void commandActionsNeedATriggeringAction()
    {
        FakeTableSession session;
        session.commands.knownTrades = {"T1"};
        TradingCommandActions actions(&session);
        // Called directly, these slots have no triggering action to read an id from and must send
        // nothing, even though T1 is a known trade.
        actions.closeTrade();
        actions.deleteAllOrdersOfferId();
        QVERIFY(session.commands.calls.isEmpty());
        // With neither an instrument nor an offer id there is nothing to close, so no action is
        // created. Either one alone is enough, as the next two cases show.
        QVERIFY(!actions.closeAllTradesAction(QString(), QString(), nullptr));
        QScopedPointer<QAction> onlyId(actions.closeAllTradesAction(QString(), QStringLiteral("7"), nullptr));
        QVERIFY(onlyId);
        QScopedPointer<QAction> short_(actions.closeAllTradesBySideAction(QStringLiteral("X"), QString(), 2, nullptr));
        QCOMPARE(short_->text(), QStringLiteral("Close All X Short"));
        // The side is given as 2 but stored under its enum type and not as a plain int, so code
        // reading the property has to ask for that type.
        QCOMPARE(QByteArray(short_->property("buySell").typeName()), QByteArray("hvdata::trading::BuySell"));
        QAction partial;
        partial.setProperty("tradeId", QByteArray("T1"));
        // "half" does not convert to a number. The trade is known and the action is a real sender,
        // so the unusable percentage alone must stop the command.
        partial.setProperty("percent", QStringLiteral("half"));
        connect(&partial, &QAction::triggered, &actions, &TradingCommandActions::closeTradePartial);
        partial.trigger();
        QVERIFY(session.commands.calls.isEmpty());
    }

    void blotter()
    {
        FakeTableSession session;
        session.trades->slotInsert(fixtures::trade("T1", "1", "B", 1));
        // Created on the heap without a parent because closing it is expected to delete it; the
        // QPointer turns null when that happens.
        QPointer<TradeBlotterWidget> blotter = new TradeBlotterWidget(&session);
        QTabWidget *tabs = blotter->tabWidget();
        QStringList titles;
        for (int i = 0; i < tabs->count(); ++i)
            titles << tabs->tabText(i);
        QCOMPARE(titles, (QStringList{"Accounts", "Orders (0)", "Trades (1)", "Closed Trades (0)", "Messages", "Summary"}));
        QCOMPARE(blotter->sizeHint(), QSize(800, 552));
        session.trades->slotInsert(fixtures::trade("T2", "1", "B", 1));
        // Titles follow the tables while the blotter is open: inserting T2 changes the tab text
        // with no refresh call.
        QCOMPARE(tabs->tabText(2), QStringLiteral("Trades (2)"));

        QPointer<QWidget> orders = tabs->widget(1);
        // Closing a tab removes it at once, but its page is destroyed later from the event loop,
        // so the pointer is polled with QTRY_VERIFY instead of checked immediately.
        emit tabs->tabCloseRequested(1);
        QCOMPARE(tabs->count(), 5);
        QTRY_VERIFY(orders.isNull());
        session.trades->slotDelete("T2");
        // With the Orders tab gone, Trades has moved from index 2 to 1. Its title must still find
        // the right tab, so it cannot rely on the original position.
        QCOMPARE(tabs->tabText(1), QStringLiteral("Trades (1)"));
        blotter->close();
        QTRY_VERIFY(blotter.isNull());
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the moc output has to be included here,
// after the full class definition, or its meta-object code would be missing at link time.
VANTOREL_TEST_CLASS(tst_TablePanes)
#include "tst_TablePanes.moc"

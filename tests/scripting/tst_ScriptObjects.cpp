/*
 * Runs short JavaScript programs against a simulated trading session and checks both sides of the
 * bridge: what a script can read or call, and which request reaches the broker. An order test logs
 * in, installs the script globals, notes how many requests are recorded, runs a script and
 * inspects the next request by its numeric keys. A table test compares what a script reads with
 * what the session's C++ models return, or with the same read made earlier. The order of login and
 * install matters: the globals for orders and tables exist once the session has logged in, so some
 * tests install first and log in later to watch them appear.
 */
#include "common/TestMain.h"

#include "ChartHost.h"
#include "SessionFixture.h"
#include "scripting/ScriptEngine.h"
#include "scripting/ScriptIndicatorPlot.h"
#include "scripting/ScriptVantorelObject.h"
#include "studies/IndicatorAttributes.h"
#include "tables/AccountTableProxyModel.h"
#include "tables/OrderTableProxyModel.h"

#include <QSignalSpy>
#include <QTest>

using namespace scriptingtest;

namespace {

// Keys of a request: 1 command, 22 order type, 2 account, 3 offer, 5 side, 6 amount, 8 stop rate,
// 9 limit rate, 12 time in force, 15/16 stop/limit pips with 17/18 their pegs.
constexpr int kCommand = 1, kAccount = 2, kOffer = 3, kSide = 5, kAmount = 6, kOrderType = 22;

} // namespace

// Qt Test calls the private slots, and a slot with a matching _data function runs once per row of
// that table. The class holds no members: a test builds its own fixture and engine, so nothing a
// script leaves behind reaches the next one.
class TestScriptObjects : public QObject
{
    Q_OBJECT

private slots:
    void marketBuyReachesTheBrokerWithTheOfferId()
    {
        SessionFixture f;
        QVERIFY(f.login());
        ScriptEngine engine;
        ScriptVantorelObject::install(&engine, f.facade.get());
        // Taken after login and before the script, so that nextRecorded(before) looks past the
        // requests already recorded and returns the one this script causes.
        const int before = f.recordedCount();
        // The value of a script is that of its last expression. Getting 'sent' back therefore
        // shows that the order call returned normally, since a throw would have ended the script
        // earlier with an error as the result.
        const QJSValue result = engine.run(QStringLiteral(
            "Order.createTrueMarketOrder(\"EUR/USD\", AccountTable.accounts[0], 10000, \"B\", 0, 0); 'sent'"));
        QCOMPARE(result.toString(), QStringLiteral("sent"));
        const simbroker::SimRequest r = f.nextRecorded(before);
        QCOMPARE(textOf(r, kCommand), QByteArray("CreateOrder"));
        QCOMPARE(textOf(r, kOrderType), QByteArray("OM"));
        // The script named the symbol EUR/USD, and the request carries its offer id instead.
        QCOMPARE(textOf(r, kOffer), QByteArray("1"));
        QCOMPARE(textOf(r, kSide), QByteArray("B"));
        // D100 comes from AccountTable.accounts[0], so this also shows that the account list hands
        // plain account ids to Order.
        QCOMPARE(textOf(r, kAccount), QByteArray("D100"));
        QCOMPARE(intOf(r, kAmount), 10000);
        // Rates of 0 and an empty time in force are left out.
        QCOMPARE(keysOf(r), (QList<int>{1, 22, 2, 3, 5, 6}));
    }

    void sideOtherThanBOrSIsRefused_data()
    {
        QTest::addColumn<QString>("side");
        QTest::newRow("x") << QStringLiteral("x");
        QTest::newRow("lower-case b") << QStringLiteral("b");
        QTest::newRow("lower-case s") << QStringLiteral("s");
        // A null QString is inserted as nothing, so the script passes '' as the side.
        QTest::newRow("empty") << QString();
        QTest::newRow("Buy") << QStringLiteral("Buy");
    }

    void sideOtherThanBOrSIsRefused()
    {
        QFETCH(QString, side);
        SessionFixture f;
        QVERIFY(f.login());
        ScriptEngine engine;
        ScriptVantorelObject::install(&engine, f.facade.get());
        // Kept for the whole test: the refused calls below must leave this count where it is,
        // which the final check relies on.
        const int before = f.recordedCount();
        const QJSValue result = engine.run(
            QStringLiteral("Order.createTrueMarketOrder('EUR/USD', 'D100', 10000, '%1', 0, 0); 'went on'").arg(side));
        // The throw stops the script before 'went on', so the result is the error object itself,
        // and its name and text can be examined.
        QVERIFY(result.isError());
        QCOMPARE(result.property(QStringLiteral("name")).toString(), QStringLiteral("TypeError"));
        QVERIFY(result.toString().contains(QStringLiteral("nothing was sent")));
        // Every other order function checks the side the same way.
        QVERIFY(engine.run(QStringLiteral("Order.createTrueMarketOrderPegged('EUR/USD', 'D100', 10000, '%1', -25, 50)")
                               .arg(side))
                    .isError());
        // The side is the last argument here, after the trade id and the amount.
        QVERIFY(engine.run(QStringLiteral("Order.createTrueMarketCloseOrder('EUR/USD', 'D100', 'T1', 10000, '%1')")
                               .arg(side))
                    .isError());
        // An entry order takes its rate before the side, so 1.1 stands between the amount and the
        // side.
        QVERIFY(engine.run(QStringLiteral("Order.createEntryLimitStopOrder('EUR/USD', 'D100', 10000, 1.1, '%1', 'LE', 0, 0)")
                               .arg(side))
                    .isError());
        // The next request the broker sees is this sell: nothing went before it.
        engine.run(QStringLiteral("Order.createTrueMarketOrder('EUR/USD', 'D100', 20000, 'S', 0, 0)"));
        // Still counted from before the refused calls. Had one of them been sent, it would come
        // back here with an amount of 10000 and its own side, which is why the valid order uses
        // 20000 and S.
        const simbroker::SimRequest r = f.nextRecorded(before);
        QCOMPARE(textOf(r, kSide), QByteArray("S"));
        QCOMPARE(intOf(r, kAmount), 20000);
    }

    void unknownSymbolIsSentAsTheOfferId()
    {
        SessionFixture f;
        QVERIFY(f.login());
        ScriptEngine engine;
        ScriptVantorelObject::install(&engine, f.facade.get());
        const int before = f.recordedCount();
        // An offer id is accepted as it is ("4" is USD/JPY).
        engine.run(QStringLiteral("Order.createTrueMarketOrder('4', 'D100', 10000, 'S', 0, 0)"));
        // With '4' passed in place of a symbol, key 3 holds the same "4": the text goes through
        // unchanged rather than being refused.
        const simbroker::SimRequest r = f.nextRecorded(before);
        QCOMPARE(textOf(r, kOffer), QByteArray("4"));
        QCOMPARE(textOf(r, kSide), QByteArray("S"));
    }

    void peggedFormSendsPips()
    {
        SessionFixture f;
        QVERIFY(f.login());
        ScriptEngine engine;
        ScriptVantorelObject::install(&engine, f.facade.get());
        const int before = f.recordedCount();
        engine.run(QStringLiteral("Order.createTrueMarketOrderPegged('EUR/USD', 'D100', 10000, 'B', -25, 50)"));
        const simbroker::SimRequest r = f.nextRecorded(before);
        QCOMPARE(textOf(r, kOffer), QByteArray("1"));
        // Keys 15 and 16 carry distances, not prices, and key 17 says so for the stop. The values
        // keep their sign: -25 for the stop and 50 for the limit.
        QCOMPARE(textOf(r, 17), QByteArray("M"));
        QCOMPARE(realOf(r, 15), -25.0);
        QCOMPARE(realOf(r, 16), 50.0);
    }

    void debugReachesTheOwner()
    {
        ScriptEngine engine;
        // Installed without a session: debug output has to work even when there are no tables or
        // orders to offer.
        ScriptVantorelObject *vantorel = ScriptVantorelObject::install(&engine, nullptr);
        QSignalSpy out(vantorel, &ScriptVantorelObject::scriptOutput);
        engine.run(QStringLiteral("debug('x'); Vantorel.debug('y');"));
        // The bare debug and Vantorel.debug both end in the same signal, one emission per call and
        // in call order. at(n).at(0) is the first argument of emission n.
        QCOMPARE(out.count(), 2);
        QCOMPARE(out.at(0).at(0).toString(), QStringLiteral("x"));
        QCOMPARE(out.at(1).at(0).toString(), QStringLiteral("y"));
    }

    void tablesAppearOnceLoaded()
    {
        SessionFixture f;
        ScriptEngine engine;
        // Installed before login on purpose. There is no second install below, so the globals have
        // to be added to a running engine when the tables load.
        ScriptVantorelObject::install(&engine, f.facade.get());
        // typeof gives 'undefined' for a name that doesn't exist, whereas using such a name
        // throws, as the next check expects.
        QCOMPARE(engine.run(QStringLiteral("typeof Order")).toString(), QStringLiteral("undefined"));
        QVERIFY(engine.run(QStringLiteral("OfferTable.rowCount()")).isError());
        QVERIFY(f.login());
        for (const char *name : {"Order", "AccountTable", "ClosedTradeTable", "MessageTable", "OfferTable",
                                 "OrderTable", "SummaryTable", "TradeTable"})
            QVERIFY2(engine.run(QStringLiteral("typeof %1").arg(QLatin1String(name))).toString() == QLatin1String("object"),
                     name);
        QCOMPARE(engine.run(QStringLiteral("AccountTable.accounts.join(',')")).toString(), QStringLiteral("D100,D200"));
        // Rows travel between the script and the models as persistent indexes.
        const QJSValue bid = engine.run(QStringLiteral(
            "var row = OfferTable.findRowByInstrument('EUR/USD'); [OfferTable.instrument(row), OfferTable.bid(row)]"));
        QCOMPARE(bid.property(0).toString(), QStringLiteral("EUR/USD"));
        QVERIFY(bid.property(1).toNumber() > 1.0);
        // The session still owns its models when the engine goes.
        QPointer<QObject> offers = f.facade->offerTableModel();
        // A QPointer turns null when its object is deleted, so a collection that destroyed the
        // model along with its script wrapper would be caught here.
        engine.collectGarbage();
        QVERIFY(offers);
    }

    // The tables load whenever the session logs in, with no script running: what a script
    // left on the global object or the built-ins is not run then, and the globals are the
    // program's once loaded.
    void tablesLoadedLaterRunNoScriptCode_data()
    {
        QTest::addColumn<QString>("trap");
        // The getter returns 1, so if the load left this property alone, typeof
        // Order.createTrueMarketOrder would be 'undefined'. Because the property is configurable,
        // it can be redefined without calling its setter, while a plain assignment would call it.
        QTest::newRow("setter of a global")
            << QStringLiteral("Object.defineProperty(this, 'Order', { set: function () { trapped = true; },"
                              " get: function () { return 1; }, configurable: true });");
        QTest::newRow("setter of a table global")
            << QStringLiteral("Object.defineProperty(this, 'OfferTable', { set: function () { trapped = true; },"
                              " configurable: true });");
        // Assigning findRowByInstrument to an ordinary object would find this inherited setter and
        // call it instead of creating the member. Defining the member directly doesn't consult the
        // prototype.
        QTest::newRow("setter on the object prototype")
            << QStringLiteral("Object.defineProperty(Object.prototype, 'findRowByInstrument', { set: function () {"
                              " trapped = true; }, configurable: true });");
        // Object.defineProperty looks up 'set' on the descriptor it is given, prototype included.
        // A descriptor made as an ordinary object would therefore run this getter.
        QTest::newRow("getter on the object prototype")
            << QStringLiteral("Object.defineProperty(Object.prototype, 'set', { get: function () { trapped = true; },"
                              " configurable: true });");
        // This row and the three after it replace a built-in. The replacement sets the flag if the
        // load looks the function up by name after the script has run.
        QTest::newRow("forEach") << QStringLiteral("Array.prototype.forEach = function () { trapped = true; };");
        QTest::newRow("defineProperty") << QStringLiteral("Object.defineProperty = function () { trapped = true; };");
        QTest::newRow("freeze") << QStringLiteral("Object.freeze = function () { trapped = true; };");
        QTest::newRow("push") << QStringLiteral("Array.prototype.push = function () { trapped = true; };");
    }

    void tablesLoadedLaterRunNoScriptCode()
    {
        QFETCH(QString, trap);
        SessionFixture f;
        ScriptEngine engine;
        ScriptVantorelObject::install(&engine, f.facade.get());
        // The trap has to be in place after install and before login, because the load happens in
        // between. The closing 'set' gives the script a harmless value, so an error here means the
        // trap itself could not be planted.
        QVERIFY(!engine.run(QStringLiteral("var trapped = false; %1 'set'").arg(trap)).isError());
        QVERIFY(f.login());
        // Read first, before any further script runs, so only the load could have changed the
        // flag.
        QCOMPARE(engine.run(QStringLiteral("trapped")).toBool(), false);
        QCOMPARE(engine.run(QStringLiteral("typeof Order.createTrueMarketOrder")).toString(), QStringLiteral("function"));
        QCOMPARE(engine.run(QStringLiteral("OfferTable.instrument(OfferTable.findRowByInstrument('EUR/USD'))")).toString(),
                 QStringLiteral("EUR/USD"));
        // Also holds in the row that replaced Object.freeze, so the table is truly frozen there
        // without the script's version having been called.
        QCOMPARE(engine.run(QStringLiteral("Object.isFrozen(OfferTable)")).toBool(), true);
        QCOMPARE(engine.run(QStringLiteral("AccountTable.accounts.join(',')")).toString(), QStringLiteral("D100,D200"));
    }

    // A global the script made its own for good stays the script's.
    void globalTheScriptFixedStaysItsOwn()
    {
        SessionFixture f;
        ScriptEngine engine;
        ScriptVantorelObject::install(&engine, f.facade.get());
        // defineProperty makes a property neither writable nor configurable unless told otherwise,
        // so this Order can't be replaced. The traps above pass configurable: true and do give
        // way.
        engine.run(QStringLiteral("Object.defineProperty(this, 'Order', { value: 'mine' });"));
        QVERIFY(f.login());
        QCOMPARE(engine.run(QStringLiteral("Order")).toString(), QStringLiteral("mine"));
        // One global that can't be set must not stop the load: the tables still arrive.
        QCOMPARE(engine.run(QStringLiteral("typeof OfferTable.rowCount")).toString(), QStringLiteral("function"));
    }

    // A study runs on every tick: it must not be able to empty the session's tables, after
    // which Order would send the symbol itself as the offer id.
    void aStudyCannotEmptyTheOffers()
    {
        SessionFixture f;
        QVERIFY(f.login());
        OfferTableProxyModel *offers = f.facade->offerTableModel();
        // The row count from before the study exists is the measure for both later comparisons.
        const int rows = offers->rowCount();
        QVERIFY(rows > 0);
        ChartHost host;
        host.setBars(ChartHost::randomWalk(20));
        // The counter goes up before OfferTable.reset() is called, so it shows that exec ran even
        // though the call then throws.
        auto *study = new ScriptIndicatorPlot(
            QStringLiteral("wipe.js"),
            QStringLiteral("var calls = 0;"
                           "var obj = { curves: [{}], exec: function() { ++calls; OfferTable.reset(); return [[1]]; } };"),
            new hvta::IndicatorAttributes, f.facade.get());
        // Connected before the study is added to the chart, so that the output of its very first
        // run is not missed.
        QSignalSpy out(study, &ScriptIndicatorPlot::scriptOutput);
        host.addIndicator(study);
        // Polls while the event loop runs, as the study may be executed later than addIndicator.
        // Without the wait, the unchanged row count below could merely mean that exec had not run
        // yet.
        QTRY_VERIFY(study->engine()->globalObject().property(QStringLiteral("calls")).toInt() > 0);
        QCOMPARE(offers->rowCount(), rows);
        QVERIFY(out.count() > 0);
        // The error thrown inside exec comes out as script output. It is a TypeError because reset
        // is not a member of the table, and calling undefined throws one.
        QVERIFY2(out.first().first().toString().contains(QStringLiteral("TypeError")),
                 qPrintable(out.first().first().toString()));
        // The same for the other ways to the model's slots and signals.
        ScriptEngine *engine = study->engine();
        // The calls try slots, signals, item-model edits and the route through a row's model. In
        // findRowByInstrument('EUR/USD').model.reset() the row has no model member, so reading
        // reset from undefined already throws.
        for (const char *call : {"OfferTable.slotDelete('1')", "OfferTable.setData(OfferTable.index(0, 0), 'x')",
                                 "OfferTable.removeRows(0, 1)", "OfferTable.modelReset()", "OfferTable.layoutChanged()",
                                 "OfferTable.findRowByInstrument('EUR/USD').model.reset()",
                                 "OfferTable.index(0, 0).model.reset()", "TradeTable.reset()", "OrderTable.slotDelete('1')",
                                 "AccountTable.reset()", "SummaryTable.reset()", "MessageTable.reset()",
                                 "ClosedTradeTable.reset()", "OfferTable.deleteLater()"})
            QVERIFY2(engine->run(QString::fromLatin1(call)).isError(), call);
        QCOMPARE(offers->rowCount(), rows);
        // Order still finds the offer id of a symbol.
        const int before = f.recordedCount();
        // A working lookup turns EUR/USD into "1". With an emptied table the symbol itself would
        // arrive under key 3.
        engine->run(QStringLiteral("Order.createTrueMarketOrder('EUR/USD', 'D100', 10000, 'B', 0, 0)"));
        QCOMPARE(textOf(f.nextRecorded(before), kOffer), QByteArray("1"));
    }

    // A table global is the same for every script of the engine: no script can change what
    // another reads through it.
    void tableMembersCannotBeChanged_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("assign a getter") << QStringLiteral("OfferTable.bid = function() { return 0; }");
        QTest::newRow("assign a getter, strict") << QStringLiteral("'use strict'; OfferTable.bid = function() { return 0; }");
        QTest::newRow("delete a getter") << QStringLiteral("delete OfferTable.bid");
        QTest::newRow("delete a getter, strict") << QStringLiteral("'use strict'; delete OfferTable.bid");
        QTest::newRow("redefine a getter")
            << QStringLiteral("Object.defineProperty(OfferTable, 'bid', { value: function() { return 0; } })");
        // The read script in the test calls this finder, so a change that took effect would make
        // that script fail and its text differ.
        QTest::newRow("assign a finder") << QStringLiteral("OfferTable.findRowByInstrument = null");
        QTest::newRow("delete a finder") << QStringLiteral("delete OfferTable.findRowByInstrument");
        QTest::newRow("assign an item-model read") << QStringLiteral("OfferTable.rowCount = function() { return 0; }");
        // The test looks for extra with the in operator, which also searches the prototype chain.
        // The same field therefore covers this row and the one that swaps the prototype.
        QTest::newRow("add a member") << QStringLiteral("OfferTable.extra = 1");
        QTest::newRow("change its prototype") << QStringLiteral("Object.setPrototypeOf(OfferTable, { extra: 1 })");
        QTest::newRow("assign a property") << QStringLiteral("AccountTable.accounts = ['X']");
        QTest::newRow("delete a property") << QStringLiteral("delete AccountTable.accounts");
        QTest::newRow("redefine a property")
            << QStringLiteral("Object.defineProperty(AccountTable, 'accounts', { get: function() { return ['X']; } })");
    }

    void tableMembersCannotBeChanged()
    {
        QFETCH(QString, change);
        SessionFixture f;
        QVERIFY(f.login());
        ScriptEngine engine;
        ScriptVantorelObject::install(&engine, f.facade.get());
        // Packs the state of the tables into one text of six fields: bid, row count, type of the
        // bid member, number of keys, whether extra exists, and the accounts. The separator is '|'
        // because the account list has a comma of its own: D100,D200 must stay one field.
        const QString read = QStringLiteral(
            "var row = OfferTable.findRowByInstrument('EUR/USD');"
            "[OfferTable.bid(row), OfferTable.rowCount(), typeof OfferTable.bid, Object.keys(OfferTable).length,"
            " 'extra' in OfferTable, AccountTable.accounts.join()].join('|')");
        const QString before = engine.run(read).toString();
        const QStringList fields = before.split(QLatin1Char('|'));
        QCOMPARE(fields.size(), 6);
        // Checked against the model, so that the text compared later is known to be right and not
        // merely unchanged.
        QCOMPARE(fields.at(0).toDouble(), f.facade->offerTableModel()->bid(QVariant::fromValue(
                                              f.facade->offerTableModel()->findRowByInstrument(QStringLiteral("EUR/USD")))));
        QCOMPARE(fields.at(1).toInt(), f.facade->offerTableModel()->rowCount());
        // Picks fields 2, 4 and 5. Field 3, the number of keys, is not tied to a fixed value here,
        // but it still takes part in the comparison before and after the change.
        QCOMPARE(fields.mid(2, 1) + fields.mid(4), (QStringList{QStringLiteral("function"), QStringLiteral("false"),
                                                                QStringLiteral("D100,D200")}));
        // Sloppy code is ignored, strict code and redefinitions throw; either way nothing changes.
        engine.run(QStringLiteral("try { %1 } catch (e) {}").arg(change));
        // A member that was added, removed or replaced would alter at least one field, or make the
        // read fail and return an error text instead.
        QCOMPARE(engine.run(read).toString(), before);
    }

    // What the table globals offer: the reading operations, with rows that lead to no model.
    void tableGlobalsRead()
    {
        SessionFixture f;
        QVERIFY(f.login());
        ScriptEngine engine;
        ScriptVantorelObject::install(&engine, f.facade.get());
        OfferTableProxyModel *offers = f.facade->offerTableModel();
        QCOMPARE(engine.run(QStringLiteral("OfferTable.rowCount()")).toInt(), offers->rowCount());
        QCOMPARE(engine.run(QStringLiteral("OfferTable.columnCount()")).toInt(), offers->columnCount());
        // Scripts pass the orientation as a number: 1 is Qt::Horizontal.
        QCOMPARE(engine.run(QStringLiteral("OfferTable.headerData(3, 1)")).toString(),
                 offers->headerData(3, Qt::Horizontal).toString());
        const QPersistentModelIndex eur = offers->findRowByInstrument(QStringLiteral("EUR/USD"));
        // Column 3 is the bid, so the general data() read and the named bid() getter have to agree
        // for the same row.
        QCOMPARE(engine.run(QStringLiteral("OfferTable.data(OfferTable.index(%1, 3))").arg(eur.row())).toNumber(),
                 offers->bid(QVariant::fromValue(eur)));
        // A row reaches the script as an object with row and valid, which it can hand back to the
        // getters. It has no model member, so it gives no way round the limits of the table
        // global.
        const QJSValue row = engine.run(QStringLiteral(
            "var row = OfferTable.findRowByInstrument('EUR/USD'); [row.row, row.valid, typeof row.model, OfferTable.bid(row)]"));
        QCOMPARE(row.property(0).toInt(), eur.row());
        QVERIFY(row.property(1).toBool());
        QCOMPARE(row.property(2).toString(), QStringLiteral("undefined"));
        QCOMPARE(row.property(3).toNumber(), offers->bid(QVariant::fromValue(eur)));
        // A symbol that isn't found gives a row whose valid is false, not an exception. An error
        // could not pass unnoticed, because an error object converts to true.
        QVERIFY(!engine.run(QStringLiteral("OfferTable.findRowByInstrument('NO/SUCH').valid")).toBool());
        QCOMPARE(engine.run(QStringLiteral("AccountTable.accounts.join(',')")).toString(), QStringLiteral("D100,D200"));
        QCOMPARE(engine.run(QStringLiteral("AccountTable.balance(AccountTable.index(0, 0))")).toNumber(), 50000.0);
        // Nothing that changes a table is there at all.
        for (const char *table : {"AccountTable", "ClosedTradeTable", "MessageTable", "OfferTable", "OrderTable",
                                  "SummaryTable", "TradeTable"})
            for (const char *name : {"reset", "slotInsert", "slotUpdate", "slotDelete", "setData", "insertRows",
                                     "removeRows", "removeRow", "moveRows", "submit", "revert", "resetInternalData",
                                     "dataChanged", "modelReset", "layoutAboutToBeChanged", "rowsRemoved",
                                     "deleteLater", "objectName"})
                QVERIFY2(engine.run(QStringLiteral("typeof %1.%2").arg(QLatin1String(table), QLatin1String(name)))
                                 .toString() == QLatin1String("undefined"),
                         qPrintable(QStringLiteral("%1.%2").arg(QLatin1String(table), QLatin1String(name))));
        // Wrong calls say what they expected.
        const QJSValue wrong = engine.run(QStringLiteral("OfferTable.bid()"));
        // The message names the table, the member and both argument counts, and is compared word
        // for word, so a change of wording has to be made here too.
        QVERIFY(wrong.isError());
        QCOMPARE(wrong.toString(), QStringLiteral("TypeError: OfferTable.bid takes 1 argument, not 0."));
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its generated moc code has to be included
// after it, as done below.
VANTOREL_TEST_CLASS(TestScriptObjects)
#include "tst_ScriptObjects.moc"

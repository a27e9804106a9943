/*
 * Drives OrderRequestManager through a Fixture and checks both ends: which parameters reach the
 * simulated broker, in which order and with which values, and what the signals, the stores and the
 * log say afterwards. Each test logs in on a broker of its own, so no orders pass from one test to
 * the next. A create call returns the request's id at once, or an empty one if nothing was sent;
 * recorded() waits for the broker's copy, and the answer comes later as a signal.
 */
#include "common/TestMain.h"

#include "TradingFixture.h"

#include "session/StoredPassword.h"

#include <QTimeZone>

#include <cmath>
#include <limits>

using namespace tradingtest;
using haverlund::brokerconnect::setSessionPassphrase;
using hvdata::trading::Buy;
using hvdata::trading::Sell;

class tst_OrderRequestManager : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function and each data row. The passphrase is set outside the Fixture
    // and would otherwise carry over from one test to the next.
    void init() { setSessionPassphrase(QString()); }

    void marketOrderWithRatesAndItsAnswer()
    {
        Fixture f;
        QVERIFY(f.login());
        QSignalSpy completed(f.facade.get(), &QBrokerConnect::orderCompleted);
        double bid = 0, ask = 0;
        QVERIFY(f.broker->quote("EUR/USD", &bid, &ask));
        // The stop lies 0.01 below the bid, on the losing side of a buy. A limit of 0.0 means
        // none, so the keys below end with the stop's 8 and have no 9.
        const QByteArray id = f.requests->createTrueMarketOrder("1", "T100", 10000, Buy, bid - 0.01, 0.0);
        QVERIFY(!id.isEmpty());
        const simbroker::SimRequest r = f.recorded(id);
        QCOMPARE(keysOf(r), (QList<int>{1, 22, 2, 3, 5, 6, 8}));
        QCOMPARE(textOf(r, 1), QByteArray("CreateOrder"));
        QCOMPARE(textOf(r, 22), QByteArray("OM"));
        QCOMPARE(textOf(r, 2), QByteArray("T100"));
        QCOMPARE(textOf(r, 3), QByteArray("1"));
        QCOMPARE(textOf(r, 5), QByteArray("B"));
        QCOMPARE(intOf(r, 6), 10000);
        QCOMPARE(realOf(r, 8), bid - 0.01);

        // recorded() runs the event loop: the answer may be in already.
        QVERIFY(completed.count() || completed.wait(kWait));
        // The signal's first argument is the request's id, its second the order's id.
        QCOMPARE(completed.at(0).at(0).toString(), QString::fromLatin1(id));
        const QString orderId = completed.at(0).at(1).toString();
        QVERIFY(!orderId.isEmpty());
        // The order id is the broker's: the position it opened names it.
        QVERIFY(QTest::qWaitFor([&] { return f.storedTrades() == 1; }, kWait));
        QCOMPARE(QString::fromLatin1(f.bridge()->tradeTableModel()->records().at(0).openOrderId), orderId);
    }

    void parameterOrders()
    {
        Fixture f;
        QVERIFY(f.login());
        // The closing cases and the stop on a position need an existing trade to name, so one is
        // opened first.
        const QByteArray trade = f.open("1", "T100", 20000, Buy);
        QVERIFY(!trade.isEmpty());
        double bid = 0, ask = 0;
        QVERIFY(f.broker->quote("EUR/USD", &bid, &ask));
        OrderRequestManager *m = f.requests;

        struct Case {
            const char *name;
            QByteArray id;
            // The expected parameter keys in the exact order sent.
            QList<int> keys;
        };
        // The requests go out while this list is being built, from top to bottom; the checks
        // follow later and find each one by its id. Argument types choose the overload: doubles
        // are rates and give keys 8 and 9, while ints such as -15 and 25 are distances in pips and
        // give 17, 15, 18 and 16.
        const QList<Case> cases{
            {"market, no stop or limit, IOC", m->createTrueMarketOrder("1", "T100", 10000, Sell, 0.0, 0.0, "IOC"),
             {1, 22, 2, 3, 5, 6, 12}},
            {"market, limit only", m->createTrueMarketOrder("1", "T100", 10000, Buy, 0.0, ask + 0.01),
             {1, 22, 2, 3, 5, 6, 9}},
            {"market in pips", m->createTrueMarketOrder("1", "T100", 10000, Buy, -15, 25, QByteArray("FOK")),
             {1, 22, 2, 3, 5, 6, 17, 15, 18, 16, 12}},
            {"range", m->createRangeOrder("1", "T100", 10000, ask - 0.01, ask + 0.01, Buy, bid - 0.02, ask + 0.02),
             {1, 22, 2, 3, 5, 23, 24, 8, 9, 6}},
            {"range in pips", m->createRangeOrder("1", "T100", 10000, ask - 0.01, ask + 0.01, Buy, -20, 30, "IOC"),
             {1, 22, 2, 3, 5, 23, 24, 17, 15, 18, 16, 12, 6}},
            {"range close", m->createRangeCloseOrder("1", "T100", trade, 10000, bid - 0.01, bid + 0.01, Sell, "IOC"),
             {1, 22, 2, 3, 4, 5, 6, 23, 24, 12}},
            {"market close", m->createTrueMarketCloseOrder("1", "T100", trade, 10000, Sell), {1, 22, 2, 3, 4, 6, 5}},
            {"close at rate", m->createMarketCloseOrder("1", "T100", trade, 10000, bid, Sell),
             {1, 22, 2, 3, 4, 5, 6, 7}},
            {"stop on a position", m->createStopLimitOrder("1", "T100", trade, 20000, bid - 0.05, Sell, "S"),
             {1, 22, 2, 3, 4, 5, 6, 7}},
            {"entry with stop and limit",
             m->createEntryLimitStopOrder("1", "T100", 10000, bid - 0.05, Buy, hvdata::trading::LimitEntry, "GTC",
                                          bid - 0.06, bid - 0.03),
             {1, 22, 2, 3, 5, 7, 6, 12, 8, 9}},
        };
        for (const Case &c : cases) {
            // The loop checks every case on the same lines, so the name is what tells which one
            // failed.
            QVERIFY2(!c.id.isEmpty(), c.name);
            const simbroker::SimRequest r = f.recorded(c.id);
            QVERIFY2(keysOf(r) == c.keys, c.name);
        }
        // The indexes from here on follow the order of the list above, so a new case belongs at
        // its end. Index 2 is the market order in pips, with the stop of -15 under key 15 and the
        // limit of 25 under key 16.
        const simbroker::SimRequest pips = f.recorded(cases.at(2).id);
        QCOMPARE(textOf(pips, 17), QByteArray("M"));
        QCOMPARE(realOf(pips, 15), -15.0);
        QCOMPARE(textOf(pips, 18), QByteArray("O"));
        QCOMPARE(realOf(pips, 16), 25.0);
        // Key lists alone do not tell the kinds apart: the close at a rate and the stop on a
        // position have the same eight keys, and only the code under key 22, C or S, differs.
        QCOMPARE(textOf(f.recorded(cases.at(3).id), 22), QByteArray("OR"));
        QCOMPARE(textOf(f.recorded(cases.at(5).id), 22), QByteArray("CR"));
        QCOMPARE(textOf(f.recorded(cases.at(6).id), 22), QByteArray("CM"));
        QCOMPARE(textOf(f.recorded(cases.at(7).id), 22), QByteArray("C"));
        QCOMPARE(textOf(f.recorded(cases.at(8).id), 22), QByteArray("S"));
        QCOMPARE(textOf(f.recorded(cases.at(9).id), 22), QByteArray("LE"));
    }

    void zeroPipPegsAreLeftOut_data()
    {
        QTest::addColumn<int>("stop");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QList<int>>("keys");
        QTest::newRow("none") << 0 << 0 << QList<int>{1, 22, 2, 3, 5, 6};
        // A distance of 0 takes both of its keys away. Here -10 adds 17 and 15 after the six basic
        // keys, and the limit's 18 and 16 stay out.
        QTest::newRow("stop only") << -10 << 0 << QList<int>{1, 22, 2, 3, 5, 6, 17, 15};
        QTest::newRow("limit only") << 0 << 12 << QList<int>{1, 22, 2, 3, 5, 6, 18, 16};
    }

    void zeroPipPegsAreLeftOut()
    {
        QFETCH(int, stop);
        QFETCH(int, limit);
        QFETCH(QList<int>, keys);
        Fixture f;
        QVERIFY(f.login());
        // Both distances are ints, so the pip overload is used even when they are 0.
        const QByteArray id = f.requests->createTrueMarketOrder("1", "T100", 10000, Buy, stop, limit);
        QCOMPARE(keysOf(f.recorded(id)), keys);
        QVERIFY(QTest::qWaitFor([&] { return f.storedTrades() == 1; }, kWait));
        // Read before the range order is sent, while this is still the only trade.
        const QByteArray tradeId = f.bridge()->tradeTableModel()->records().at(0).tradeId;
        // Both outcomes are watched because it does not matter whether the broker fills or refuses
        // the range order, only that it has answered.
        QSignalSpy completed(f.facade.get(), &QBrokerConnect::orderCompleted);
        QSignalSpy failed(f.facade.get(), &QBrokerConnect::orderFailed);
        const QByteArray range = f.requests->createRangeOrder("1", "T100", 10000, 1.0, 1.5, Buy, stop, limit);
        // The next order's answer comes after every change the first one made.
        auto answered = [&] {
            for (const QSignalSpy *spy : {&completed, &failed})
                for (const QList<QVariant> &args : *spy)
                    if (args.at(0).toString() == QString::fromLatin1(range))
                        return true;
            return false;
        };
        QVERIFY(QTest::qWaitFor(answered, kWait));
        // A stop of "none" must not close the position at once: it is there, with no stop order
        // left behind to close it.
        QVERIFY(f.bridge()->tradeTableModel()->findByRowId(tradeId) >= 0);
        for (const auto &o : f.bridge()->orderTableModel()->records()) {
            if (o.tradeId != tradeId)
                continue;
            // An S order on this trade is wrong only in rows without a stop, and an L order only
            // in rows without a limit; in the other rows they may be there.
            QVERIFY2(stop != 0 || o.type != "S", o.orderId.constData());
            QVERIFY2(limit != 0 || o.type != "L", o.orderId.constData());
        }
        // mid(6) takes what follows the six basic keys. For the row with only a stop that is 17
        // and 15, which makes 1, 22, 2, 3, 5, 23, 24, 17, 15, 6: a range order puts the amount
        // after the pegs.
        QList<int> rangeKeys{1, 22, 2, 3, 5, 23, 24};
        rangeKeys += keys.mid(6);
        rangeKeys << 6;
        QCOMPARE(keysOf(f.recorded(range)), rangeKeys);
    }

    void sideAndOrderTypeCodes()
    {
        Fixture f;
        QVERIFY(f.login());
        // The side values 0 and 3 are made by a cast, and both go out as S, so neither turns into
        // a buy.
        const QByteArray zero = f.requests->createTrueMarketOrder("1", "T100", 10000, hvdata::trading::BuySell(0));
        const QByteArray three = f.requests->createTrueMarketOrder("1", "T100", 10000, hvdata::trading::BuySell(3));
        QCOMPARE(textOf(f.recorded(zero), 5), QByteArray("S"));
        QCOMPARE(textOf(f.recorded(three), 5), QByteArray("S"));
        // The entry call accepts the market type too: it is sent as OM but keeps its rate under
        // key 7.
        const QByteArray market =
            f.requests->createEntryLimitStopOrder("1", "T100", 10000, 1.1, Buy, hvdata::trading::Market);
        QCOMPARE(textOf(f.recorded(market), 22), QByteArray("OM"));
        QCOMPARE(realOf(f.recorded(market), 7), 1.1);
        // A number without an order type code gives an empty code, not one of the real ones.
        QCOMPARE(hvdata::trading::orderTypeCode(4), QByteArray());
        QCOMPARE(hvdata::trading::orderTypeCode(hvdata::trading::StopEntry), QByteArray("SE"));
    }

    void gtdExpiryIsSentInUtc()
    {
        Fixture f;
        QVERIFY(f.login());
        // 12:30 at UTC+2 is 10:30 UTC, whatever the caller's time spec.
        const QDateTime expiry(QDate(2030, 3, 4), QTime(12, 30, 15), Qt::OffsetFromUTC, 2 * 3600);
        const QByteArray gtd = f.requests->createEntryLimitStopOrder("1", "T100", 10000, 1.0, Buy,
                                                                     hvdata::trading::LimitEntry, "GTD", 0, 0, expiry);
        const simbroker::SimRequest r = f.recorded(gtd);
        QCOMPARE(keysOf(r), (QList<int>{1, 22, 2, 3, 5, 7, 6, 12, 82}));
        // The text names no time zone, so 12:30 sent as it stands would move the expiry by two
        // hours.
        QCOMPARE(textOf(r, 82), QByteArray("20300304-10:30:15"));
        // The same instant in the machine's own zone must give the same text, wherever the test
        // runs. It also shows that a market order can carry an expiry.
        const QByteArray local = f.requests->createTrueMarketOrder("1", "T100", 10000, Buy, 0.0, 0.0, "GTD",
                                                                   expiry.toLocalTime());
        QCOMPARE(textOf(f.recorded(local), 82), QByteArray("20300304-10:30:15"));
        // Only the exact code carries an expiry.
        const QByteArray lower = f.requests->createEntryLimitStopOrder(
            "1", "T100", 10000, 1.0, Buy, hvdata::trading::LimitEntry, "gtd", 0, 0, expiry);
        QVERIFY(!keysOf(f.recorded(lower)).contains(82));
    }

    void everyFailureIsReportedAndLogged()
    {
        Fixture f;
        QVERIFY(f.login());
        QSignalSpy requestFailed(f.facade.get(), &QBrokerConnect::requestFailed);
        QSignalSpy orderFailed(f.facade.get(), &QBrokerConnect::orderFailed);
        QSignalSpy completed(f.facade.get(), &QBrokerConnect::orderCompleted);
        // Refusal starts only now, after the login, so the request is built and sent as usual and
        // fails in the broker's answer.
        f.broker->setRejectOrders(QStringLiteral("Trading is halted"));
        const QByteArray id = f.requests->createTrueMarketOrder("1", "T100", 10000, Buy);
        QVERIFY(orderFailed.count() || orderFailed.wait(kWait));
        // Checked without a wait: when orderFailed is in, requestFailed must have been emitted
        // already, and just once.
        QCOMPARE(requestFailed.count(), 1);
        QCOMPARE(requestFailed.at(0).at(0).toString(), QString::fromLatin1(id));
        QVERIFY(requestFailed.at(0).at(1).toString().contains(QLatin1String("Trading is halted")));
        // Compares the whole argument lists, so both signals must carry the same id and the same
        // text.
        QCOMPARE(orderFailed.at(0), requestFailed.at(0));
        QCOMPARE(completed.count(), 0);
        // The log must hold the failure under the request's id with the signal's text. Other
        // records may stand around it, so the whole list is searched.
        bool logged = false;
        for (const LogRecorder::Record &r : f.records->records)
            logged = logged
                || (r.level == 2 && r.status == 1 && r.source == QString::fromLatin1(id)
                    && r.message == requestFailed.at(0).at(1).toString());
        QVERIFY(logged);
    }

    void editAndDeleteGiveNoCompletion()
    {
        Fixture f;
        QVERIFY(f.login());
        QSignalSpy completed(f.facade.get(), &QBrokerConnect::orderCompleted);
        QSignalSpy failed(f.facade.get(), &QBrokerConnect::orderFailed);
        f.requests->createEntryLimitStopOrder("1", "T100", 10000, 1.0, Buy, hvdata::trading::LimitEntry, "GTC");
        QVERIFY(completed.count() || completed.wait(kWait));
        // The create call returned the id of the request; the order's own id, which edit and
        // delete need, is known only from the completion.
        const QByteArray orderId = completed.at(0).at(1).toString().toLatin1();
        // The completion and the change in the store are separate events, so the store needs a
        // wait of its own.
        QVERIFY(QTest::qWaitFor([&] { return f.storedOrders() == 1; }, kWait));

        const QByteArray edit = f.requests->editOrder(orderId, "T100", 20000, 1.01);
        const simbroker::SimRequest r = f.recorded(edit);
        // An edit sends neither offer nor side: the order is named under key 14, and only its rate
        // and amount follow the account.
        QCOMPARE(keysOf(r), (QList<int>{1, 14, 2, 7, 6}));
        QCOMPARE(textOf(r, 1), QByteArray("EditOrder"));
        // The count of 1 shows that the stored order was changed in place and that no second one
        // was added beside it.
        QVERIFY(QTest::qWaitFor([&] { return f.storedOrders() == 1 && f.bridge()->orderTableModel()->records().at(0).rate == 1.01; }, kWait));

        const QByteArray del = f.requests->deleteOrder(orderId, "T100");
        QCOMPARE(keysOf(f.recorded(del)), (QList<int>{1, 14, 2}));
        QVERIFY(QTest::qWaitFor([&] { return f.storedOrders() == 0; }, kWait));
        // Answers arrive in the order sent: once a later order's completion is in, the edit and
        // the delete have been answered without one.
        const QByteArray marker =
            f.requests->createEntryLimitStopOrder("1", "T100", 10000, 1.0, Buy, hvdata::trading::LimitEntry, "GTC");
        QVERIFY(!marker.isEmpty());
        QVERIFY(QTest::qWaitFor([&] { return completed.count() >= 2; }, kWait));
        // The two are the first order's and the marker's. A completion for the edit or the delete
        // would have come before the marker's and made it three.
        QCOMPARE(completed.count(), 2);
        QCOMPARE(completed.at(1).at(0).toString().toLatin1(), marker);
        QCOMPARE(failed.count(), 0);
    }

    void requestsThatCannotBeBuilt()
    {
        Fixture f;
        QVERIFY(f.login());
        QSignalSpy error(f.facade.get(), &QBrokerConnect::orderRequestError);
        // The number of requests the broker has seen so far, and so the index at which the next
        // one will appear.
        const int before = f.broker->recordedRequests().size();

        // Rates that are not numbers are refused before any request exists.
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        // Four calls, each with one bad number in a different place: the stop, the entry rate, the
        // upper end of the range and the new rate of an edit.
        QVERIFY(f.requests->createTrueMarketOrder("1", "T100", 10000, Buy, nan, 0.0).isEmpty());
        QVERIFY(f.requests->createEntryLimitStopOrder("1", "T100", 10000, inf, Buy, QByteArray("LE")).isEmpty());
        QVERIFY(f.requests->createRangeOrder("1", "T100", 10000, 1.0, -inf, Buy, 0, 0).isEmpty());
        QVERIFY(f.requests->editOrder("X", "T100", 1000, nan).isEmpty());
        // The signal is emitted during the call itself, so the count is complete without running
        // the event loop.
        QCOMPARE(error.count(), 4);

        // No request factory: nothing sent, but the caller hears of it.
        f.session->noFactory = true;
        error.clear();
        // These two calls contain no bad number, so the missing factory is what makes them fail.
        QVERIFY(f.requests->deleteOrder("X", "T100").isEmpty());
        QVERIFY(f.requests->createTrueMarketOrder("1", "T100", 10000, Buy, 5, 5).isEmpty());
        QCOMPARE(error.count(), 2);
        QVERIFY(!error.at(0).at(0).toString().isEmpty());
        int errors = 0;
        for (const LogRecorder::Record &r : f.records->records)
            errors += r.level == 2 ? 1 : 0;
        // Four refused rates and two calls without a factory give 6. The spy was cleared in
        // between but the log was not, so an error logged at any other point since the Fixture was
        // built would show here too.
        QCOMPARE(errors, 6);
        // Requests reach the broker in the order sent: the first it sees is a later one.
        f.session->noFactory = false;
        // The factory has to be back by now, or the marker itself could not be built.
        const QByteArray marker = f.requests->createTrueMarketOrder("1", "T100", 10000, Buy);
        QVERIFY(!marker.isEmpty());
        QVERIFY(QTest::qWaitFor([&] { return f.broker->recordedRequests().size() > before; }, kWait));
        // Had one of the six failed calls sent something, its request would stand at this index
        // and carry another id.
        QCOMPARE(f.broker->recordedRequests().at(before).requestId, marker);
    }
};

VANTOREL_TEST_CLASS(tst_OrderRequestManager)
#include "tst_OrderRequestManager.moc"

/*
 * Checks that money values of an AUD/JPY position on a USD account follow the USD/JPY rate. One
 * test logs in with tables enabled, compares pip costs and margin with values worked out from the
 * current mid rate, and opens a position of 1000. It then advances the virtual clock until USD/JPY
 * moves, waits until offers and trade agree with the new rate, and looks for a recorded change
 * that carried it. Tables are updated by callbacks, so the test polls after actions that change
 * them.
 */
#include "common/TestMain.h"
#include "SdkTestHarness.h"

#include <QtTest>

#include <cmath>

using namespace sdktest;

namespace {

double mid(IBCOfferTableRow *row) { return (row->getBid() + row->getAsk()) / 2; }

// The tolerance is relative for large values and absolute below 1: with b = 0.07 the limit is
// 1e-12, with b = 150 it is 1.5e-10.
bool near(double a, double b) { return std::fabs(a - b) <= 1e-12 * std::max(1.0, std::fabs(b)); }

double cents(double v) { return std::round(v * 100) / 100; }

} // namespace

// AUD/JPY on a USD account, through the SDK stand-in: its pip cost, a position's P/L and
// margin come from the current USD/JPY rate (the mid of its row), and follow it as it moves.
class tst_PipCostOverTheSdk : public QObject
{
    Q_OBJECT

private slots:
    void crossFollowsUsdJpy()
    {
        Harness h;
        QString error;
        QVERIFY2(h.init(&error, QString(), QStringLiteral(VANTOREL_TEST_DATA "/simbroker-crosses.json")),
                 qPrintable(error));
        BCPtr<StatusRecorder> status(new StatusRecorder);
        BCPtr<ResponseRecorder> responses(new ResponseRecorder);
        BCPtr<TableManagerRecorder> tables(new TableManagerRecorder);
        h.session->subscribeSessionStatus(status);
        h.session->subscribeResponse(responses);
        h.session->useTableManager(TableManagerModeYes, tables);
        QVERIFY(h.session->login("tester", "test-pass", "", "Demo"));
        // Waits for the login and for two table-manager statuses, because the tables are usable
        // once loading has finished, which the check below confirms.
        QVERIFY(waitFor([&] { return status->last() == IBCSessionStatus::Connected && tables->statuses().size() == 2; }));
        BCPtr<IBCTableManager> manager(h.session->getTableManager());
        QCOMPARE(manager->getStatus(), TablesLoaded);
        BCPtr<IBCOffersTable> offers(static_cast<IBCOffersTable *>(manager->getTable(Offers)));
        BCPtr<IBCTradesTable> trades(static_cast<IBCTradesTable *>(manager->getTable(Trades)));
        BCPtr<TableRecorder> offerEvents(new TableRecorder);
        offers->subscribeUpdate(Update, offerEvents);

        // The clock stands still: no tick comes between the reads.
        BCPtr<IBCOfferTableRow> eur(offers->findRow("1"));
        BCPtr<IBCOfferTableRow> usdjpy(offers->findRow("2"));
        BCPtr<IBCOfferTableRow> audjpy(offers->findRow("3"));
        QVERIFY(eur && usdjpy && audjpy);
        const double rate = mid(usdjpy);
        // 1000 units times a pip of 0.0001 is 0.1 USD, with no conversion needed.
        QCOMPARE(eur->getPipCost(), 0.1);
        // A yen pip is 0.01, so 1000 units make 10 JPY, divided by USD/JPY to get dollars. At a
        // rate of 150 that is about 0.0667. The base currency plays no part, so USD/JPY itself has
        // the same pip cost.
        QVERIFY2(near(audjpy->getPipCost(), 10 / rate), qPrintable(QString::number(audjpy->getPipCost(), 'g', 12)));
        QVERIFY(near(usdjpy->getPipCost(), 10 / rate));

        // Margin of a lot as the trading settings give it: 1K AUD at the ask, in USD, over 50.
        BCPtr<IBCLoginRules> rules(h.session->getLoginRules());
        BCPtr<IBCResponseReaderFactory> readers(h.session->getResponseReaderFactory());
        BCPtr<IBCAccountsTableResponseReader> accounts(readers->createAccountsTableReader(
            BCPtr<IBCResponse>(rules->getTableRefreshResponse(Accounts))));
        BCPtr<IBCAccountRow> account(accounts->getRow(0));
        BCPtr<IBCTradingSettingsProvider> settings(rules->getTradingSettingsProvider());
        // With an ask of 98 and a rate of 150: 98000 JPY / 150 = 653.33 USD, over 50 = 13.0667,
        // rounded to 13.07.
        QCOMPARE(settings->getMMR("AUD/JPY", account), cents(1000 * audjpy->getAsk() / rate / 50));

        BCPtr<IBCRequestFactory> factory(h.session->getRequestFactory());
        BCPtr<IBCValueMap> map(factory->createValueMap());
        map->setString(BCRequestParams::Command, "CreateOrder");
        map->setString(BCRequestParams::OrderType, "OM");
        map->setString(BCRequestParams::AccountID, "1000001");
        map->setString(BCRequestParams::OfferID, "3");
        map->setString(BCRequestParams::BuySell, "B");
        map->setInt(BCRequestParams::Amount, 1000);
        BCPtr<IBCRequest> order(factory->createOrderRequest(map));
        QVERIFY2(order, factory->getLastError());
        h.session->sendRequest(order);
        QVERIFY(waitFor([&] { return trades->size() == 1; }));
        IBCTableIterator it;
        IBCTradeTableRow *raw = nullptr;
        QVERIFY(trades->getNextRow(it, raw));
        // Adopts the reference that came with the raw pointer, so the row is released with the
        // test's other pointers.
        BCPtr<IBCTradeTableRow> trade(raw);
        const QByteArray tradeId(trade->getTradeID());
        // The clock has not been advanced since `rate` was read, so that rate still applies. This
        // margin uses the opening rate and is compared without rounding to cents.
        QVERIFY(near(trade->getUsedMargin(), 1000 * trade->getOpenRate() / rate / 50));
        // P/L in pips times the pip cost of 1000 units; the position is exactly that size, so no
        // further factor is needed.
        QCOMPARE(trade->getGrossPL(), cents(trade->getPL() * audjpy->getPipCost()));

        // USD/JPY moves: the AUD/JPY row's change carries the pip cost of the new rate, and the
        // position is valued with it.
        for (int i = 0; i < 300 && mid(BCPtr<IBCOfferTableRow>(offers->findRow("2"))) == rate; ++i) {
            // Moves virtual time by 100 ms and then gives real time for events to be handled. The
            // loop ends at the first change of the mid, or after 300 steps, which is 30 virtual
            // seconds.
            h.clock->advance(100);
            QTest::qWait(5);
        }
        // The rows are fetched afresh and may be caught halfway through an update, so the test
        // waits until offer, pip cost, P/L and margin all fit the same new rate.
        const auto settled = [&] {
            BCPtr<IBCOfferTableRow> u(offers->findRow("2"));
            BCPtr<IBCOfferTableRow> a(offers->findRow("3"));
            BCPtr<IBCTradeTableRow> t(trades->findRow(tradeId.constData()));
            return u && a && t && mid(u) != rate && near(a->getPipCost(), 10 / mid(u))
                   && t->getGrossPL() == cents(t->getPL() * a->getPipCost())
                   && near(t->getUsedMargin(), 1000 * t->getOpenRate() * a->getPipCost() / 10 / 50);
        };
        QVERIFY(waitFor(settled));
        const double moved = mid(BCPtr<IBCOfferTableRow>(offers->findRow("2")));
        bool told = false;
        for (const auto &e : offerEvents->events()) {
            // The cast holds because this recorder is subscribed to the offers table alone.
            auto *row = static_cast<IBCOfferTableRow *>(e.row.get());
            told = told || (e.rowId == "3" && near(row->getPipCost(), 10 / moved));
        }
        QVERIFY2(told, "an AUD/JPY change carries the new pip cost");

        offers->unsubscribeUpdate(Update, offerEvents);
        h.session->logout();
        // Disconnection is reported through the status recorder, so it must stay subscribed until
        // this wait is over.
        QVERIFY(waitFor([&] { return status->last() == IBCSessionStatus::Disconnected; }));
        h.session->unsubscribeSessionStatus(status);
        h.session->unsubscribeResponse(responses);
        h.session->useTableManager(TableManagerModeNo, nullptr);
    }
};

VANTOREL_TEST_CLASS(tst_PipCostOverTheSdk)
#include "tst_PipCostOverTheSdk.moc"

/*
 * Checks the mediator that stands between callers and named data feeds, with
 * FakePriceHistoryHandler in place of a real feed. A call goes to the handler registered under the
 * given or default name, and states and prices come back tagged with that name. Answers are passed
 * on only while their request id is open, so the tests replay late, repeated and unknown ones. The
 * subscription test reads the per-symbol counts the fake keeps.
 */
#include "common/TestMain.h"

#include "FakePriceHistoryHandler.h"
#include "marketdata/PriceHistoryMediator.h"
#include "marketdata/PriceUpdateSubscriber.h"

#include <QSignalSpy>
#include <QTest>

using namespace hvdata;
using namespace hvdata::marketdata;

namespace {
// Builds the smallest non-empty answer. The tests count signals and compare ids but never look
// into the bar, so its prices are arbitrary.
QSharedPointer<TACandles> oneBar(double t)
{
    auto c = QSharedPointer<TACandles>::create();
    c->append(TACandle(1, 1, 1, 1, 1, 0, t));
    return c;
}
} // namespace

class tst_PriceHistoryMediator : public QObject
{
    Q_OBJECT

private slots:
    void withoutHandler()
    {
        PriceHistoryMediator m;
        // A default name alone is not enough: with no handler behind it, every query must fall
        // back to its empty answer, be it an empty id, an empty list, false or state 0.
        m.setDefaultDataFeed(QStringLiteral("Haverlund"));
        QVERIFY(m.requestDefaultFeedHistory(QStringLiteral("EUR/USD"), QStringLiteral("m1"), {}, {}, 0, false,
                                            BidSide)
                    .isEmpty());
        QVERIFY(m.quotes({}, 0).isEmpty());
        QVERIFY(m.symbolInfos({}).isEmpty());
        SymbolPrecision p;
        QVERIFY(!m.symbolInfo(QStringLiteral("Haverlund"), QStringLiteral("EUR/USD"), p));
        QCOMPARE(int(m.chartSessionState(QStringLiteral("Haverlund"))), 0);
        QVERIFY(!m.newBarOpensAtPreviousClose(QStringLiteral("Haverlund")));
    }

    void routesToDefaultFeed()
    {
        PriceHistoryMediator m;
        FakePriceHistoryHandler h;
        m.registerHandler(&h, QStringLiteral("Haverlund"));
        m.setDefaultDataFeed(QStringLiteral("Haverlund"));
        QCOMPARE(m.defaultDataFeed(), QStringLiteral("Haverlund"));
        const QString id = m.requestDefaultFeedHistory(QStringLiteral("EUR/USD"), QStringLiteral("H1"), {}, {},
                                                       50, true, AskSide);
        // The caller gets the handler's own id, not one made up by the mediator; the paging test
        // relies on this when it hands the returned id straight to the fake.
        QCOMPARE(id, QStringLiteral("R1"));
        QCOMPARE(h.requests.size(), 1);
        // Interval, count and side must reach the handler unchanged.
        QCOMPARE(h.requests.first().interval, QStringLiteral("H1"));
        QCOMPARE(h.requests.first().count, 50);
        QCOMPARE(h.requests.first().side, AskSide);
        QCOMPARE(m.quotes({}, 0).size(), 1);
        QVERIFY(m.newBarOpensAtPreviousClose(QStringLiteral("Haverlund")));
    }

    void pagingAndCancellation()
    {
        PriceHistoryMediator m;
        FakePriceHistoryHandler h;
        m.registerHandler(&h, QStringLiteral("Haverlund"));
        QSignalSpy finished(&m, &IPriceHistoryMediator::requestFinished);
        const QString a = m.requestHistory(QStringLiteral("Haverlund"), QStringLiteral("EUR/USD"), QStringLiteral("m1"),
                                           {}, {}, 0, false, BidSide);
        // The last argument names the next page. Answering the first request closes its id and
        // opens B for the same handler, although no caller ever asked for B by itself.
        h.finish(a, oneBar(60000), QStringLiteral("B"));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(2).toString(), QStringLiteral("B"));
        // A second answer for A is dropped; B is routed to the same handler.
        h.finish(a, oneBar(60000));
        QCOMPARE(finished.size(), 1);
        // Cancelling works with the id of the current page. It must be forwarded to the handler
        // and also close the id, so that an answer already on its way is dropped.
        m.cancelRequest(QStringLiteral("B"));
        QCOMPARE(h.cancelled, QStringList{QStringLiteral("B")});
        // The late answer of the cancelled page reaches nobody.
        h.finish(QStringLiteral("B"), oneBar(120000));
        QCOMPARE(finished.size(), 1);
        // Cancelling an unknown id does nothing.
        m.cancelRequest(QStringLiteral("nope"));
        // Still one entry, the one for B: an unknown id must not be passed down to the handler.
        QCOMPARE(h.cancelled.size(), 1);
    }

    void failures()
    {
        PriceHistoryMediator m;
        FakePriceHistoryHandler h;
        m.registerHandler(&h, QStringLiteral("Haverlund"));
        QSignalSpy failed(&m, &IPriceHistoryMediator::requestFailed);
        // This id was never opened, so its failure has no caller to go to and is swallowed.
        h.fail(QStringLiteral("unknown"), QStringLiteral("x"));
        QCOMPARE(failed.size(), 0);
        const QString a = m.requestHistory(QStringLiteral("Haverlund"), QStringLiteral("EUR/USD"), QStringLiteral("m1"),
                                           {}, {}, 0, false, BidSide);
        h.fail(a, QStringLiteral("No data found for specified range."));
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.at(0).at(1).toString(), QStringLiteral("No data found for specified range."));
        // The first failure closed the request, just as an answer does. A second one for the same
        // id finds nothing open, and the count stays at one.
        h.fail(a, QStringLiteral("again"));
        QCOMPARE(failed.size(), 1);
    }

    void refusedRequestIsNotEntered()
    {
        PriceHistoryMediator m;
        FakePriceHistoryHandler h;
        // Makes the fake turn requests down. The mediator has to hand that on as an empty id,
        // which is how callers recognise a refusal.
        h.refuseRequests = true;
        m.registerHandler(&h, QStringLiteral("Haverlund"));
        QVERIFY(m.requestHistory(QStringLiteral("Haverlund"), QStringLiteral("EUR/USD"), QStringLiteral("m1"), {}, {}, 0,
                                 false, BidSide)
                    .isEmpty());
    }

    void oneHandlerTwoNames()
    {
        PriceHistoryMediator m;
        FakePriceHistoryHandler h;
        h.state = session::ChartConnected;
        m.registerHandler(&h, QStringLiteral("A"));
        // Registering the same handler again adds a name for lookups, and both names then give its
        // state. What the handler emits is still reported once only, under the name registered
        // last, here B.
        m.registerHandler(&h, QStringLiteral("B"));
        QCOMPARE(int(m.chartSessionState(QStringLiteral("A"))), 3);
        QCOMPARE(int(m.chartSessionState(QStringLiteral("B"))), 3);
        QSignalSpy states(&m, &IPriceHistoryMediator::chartSessionStateChanged);
        QSignalSpy prices(&m, &IPriceHistoryMediator::priceUpdated);
        h.setState(session::ChartConnecting);
        PriceUpdate p;
        p.symbol = QStringLiteral("EUR/USD");
        p.bid = 1.1;
        h.price(p);
        // Two entries here would mean that the second registration had connected the handler's
        // signals a second time.
        QCOMPARE(states.size(), 1);
        QCOMPARE(states.at(0).at(0).toString(), QStringLiteral("B"));
        QCOMPARE(prices.size(), 1);
        QCOMPARE(prices.at(0).at(0).toString(), QStringLiteral("B"));
        QCOMPARE(prices.at(0).at(1).value<PriceUpdate>().bid, 1.1);
    }

    void handlerWithoutName()
    {
        PriceHistoryMediator m;
        FakePriceHistoryHandler h;
        // Without a name there is no feed to report for, so the state change below must not be
        // passed on.
        m.registerHandler(&h, QString());
        QSignalSpy states(&m, &IPriceHistoryMediator::chartSessionStateChanged);
        h.setState(session::ChartConnected);
        QCOMPARE(states.size(), 0);
    }

    void subscriber()
    {
        FakePriceHistoryHandler h;
        // Created on the heap so that it can be deleted before a subscriber that still refers to
        // it.
        auto *m = new PriceHistoryMediator;
        m->registerHandler(&h, QStringLiteral("Haverlund"));
        m->setDefaultDataFeed(QStringLiteral("Haverlund"));
        QObject owner;
        PriceUpdateSubscriber *s =
            m->createPriceUpdateSubscriber(&owner, {QStringLiteral("EUR/USD"), QStringLiteral("USD/JPY")});
        QCOMPARE(h.subscriptions.value(QStringLiteral("EUR/USD")), 1);
        QCOMPARE(h.subscriptions.value(QStringLiteral("USD/JPY")), 1);
        // setSymbols replaces the whole set: USD/JPY is released and falls to 0, while EUR/USD,
        // present in both sets, must end at 1 and not be counted twice.
        s->setSymbols({QStringLiteral("EUR/USD")});
        QCOMPARE(h.subscriptions.value(QStringLiteral("USD/JPY")), 0);
        QCOMPARE(h.subscriptions.value(QStringLiteral("EUR/USD")), 1);
        // An explicit unsubscribe followed by destruction releases the symbol once only.
        m->subscribeSymbol(QStringLiteral("Haverlund"), QStringLiteral("EUR/USD")); // another holder
        // The count for EUR/USD stands at 2 here, one for the subscriber and one for the other
        // holder. unsubscribeAll takes it to 1, and the destructor must leave it there; a second
        // release would bring it to 0 and cut off the other holder.
        s->unsubscribeAll();
        delete s;
        QCOMPARE(h.subscriptions.value(QStringLiteral("EUR/USD")), 1);

        PriceUpdateSubscriber *late = m->createPriceUpdateSubscriber(&owner, {QStringLiteral("GBP/USD")});
        QCOMPARE(h.subscriptions.value(QStringLiteral("GBP/USD")), 1);
        // The reverse order of destruction: the subscriber outlives its mediator and must notice
        // that before trying to release its symbols.
        delete m;
        delete late; // the mediator is gone: nothing happens
        // The count stays at 1 because the release would have had to go through the mediator.
        QCOMPARE(h.subscriptions.value(QStringLiteral("GBP/USD")), 1);
    }
};

VANTOREL_TEST_CLASS(tst_PriceHistoryMediator)
#include "tst_PriceHistoryMediator.moc"

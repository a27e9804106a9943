/*
 * Drives the broker-backed price feed from end to end on a simulated broker: login, instruments
 * and quotes, paged history, live ticks, chart loading and daily opens. The tests that need a
 * broker build their own FeedFixture, ask the facade for its historicalOffer before logging in,
 * and place their signal spies before the step that triggers the signals. Requests enter through
 * the mediator, a CandleStream or the historical offer, and the results are awaited with the QTRY
 * macros, which keep the event loop running meanwhile. The first test alone uses a bare handler
 * with no session.
 */
#include "common/TestMain.h"
#include "common/SimBrokerSession.h"

#include "marketdata/CandleStream.h"
#include "marketdata/HistoricalOffer.h"
#include "marketdata/PriceUpdateObservable.h"

#include "session/BrokerConnectTableModel.h"
#include "session/OfferTableModel.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>


using namespace hvdata;
using namespace hvdata::marketdata;
using haverlund::brokerconnect::PriceHistoryHandler;

namespace {

// A session facade on a simulated broker of its own, with the broker's feed on top.
struct FeedFixture : SimBrokerFeed
{
    FeedFixture() : SimBrokerFeed(configFile(QStringLiteral(VANTOREL_TEST_DATA "/simbroker-test.json"))) {}

    // The live-price source on a worker thread, as the session client keeps it.
    QThread worker;
    PriceUpdateObservable *observable = nullptr;

    void startLivePrices()
    {
        // Created without a parent, because moveToThread refuses an object that has one. The
        // session is set while the object still belongs to the calling thread, before the worker
        // runs.
        observable = new PriceUpdateObservable;
        observable->setSession(facade->rawSession());
        observable->moveToThread(&worker);
        // After the move the observable belongs to the worker, so it is deleted there: Qt still
        // handles deferred deletes for a thread's objects as that thread finishes. No other code
        // may delete it.
        QObject::connect(&worker, &QThread::finished, observable, &QObject::deleteLater);
        worker.start();
        handler.setPriceUpdateObservable(observable);
    }

    ~FeedFixture()
    {
        // quit only asks the event loop to end; wait blocks until the thread has really stopped,
        // since destroying a running QThread aborts the program. This body runs before the base's
        // members are destroyed, so the observable goes while facade and handler still exist. If
        // startLivePrices was never called, both calls return at once.
        worker.quit();
        worker.wait();
    }
};

} // namespace

class tst_PriceHistoryHandler : public QObject
{
    Q_OBJECT

private slots:
    void fixedAnswers()
    {
        PriceHistoryHandler handler;
        QVERIFY(handler.isIntervalTypeSupported(0));
        QVERIFY(!handler.isIntervalTypeSupported(1));
        QVERIFY(handler.isTimeframeSupported(0));
        QVERIFY(handler.isTimeframeSupported(2592000));
        QVERIFY(!handler.isTimeframeSupported(10));
        QVERIFY(handler.newBarOpensAtPreviousClose());
        QCOMPARE(int(handler.chartSessionState()), 0);
        // Not attached: nothing is sent.
        QVERIFY(handler.requestHistory(QStringLiteral("EUR/USD"), QStringLiteral("m1"), {}, {}, 0, false, BidSide)
                    .isEmpty());
    }

    void sessionOnTheBroker()
    {
        FeedFixture f;
        QVERIFY(f.facade->historicalOffer());
        // Must be in place before the login: the check on the first recorded state below relies on
        // no change having been missed.
        QSignalSpy states(&f.mediator, &IPriceHistoryMediator::chartSessionStateChanged);
        QVERIFY(f.login());
        // Connecting, then connected only once the tables are in.
        QTRY_VERIFY(!states.isEmpty() && states.last().at(1).value<session::ChartSessionState>() == 3);
        QCOMPARE(states.first().at(1).value<session::ChartSessionState>(), session::ChartConnecting);
        QCOMPARE(states.first().at(0).toString(), QStringLiteral("Haverlund"));
        QCOMPARE(int(f.mediator.chartSessionState(QStringLiteral("Haverlund"))), 3);

        // Instruments and quotes from the offer records.
        const QList<SymbolInfo> all = f.mediator.symbolInfos({});
        // An empty name list asks for every instrument, so the count has to match the offer table.
        QCOMPARE(all.size(), f.facade->tableBridge()->offerTableModel()->records().size());
        const QList<SymbolInfo> one = f.mediator.symbolInfos({QStringLiteral("EUR/USD")});
        QCOMPARE(one.size(), 1);
        QCOMPARE(one.first().name, QStringLiteral("EUR/USD"));
        SymbolPrecision p;
        QVERIFY(f.mediator.symbolInfo(QStringLiteral("Haverlund"), QStringLiteral("EUR/USD"), p));
        QCOMPARE(p.pointSize, 0.0001);
        // Ten ticks make a point here: 0.0001 against 0.00001.
        QVERIFY(qFuzzyCompare(p.tickSize, 0.00001));
        // The sevens are markers: a failed lookup must return false and leave the caller's struct
        // as it was. The lower-case name also shows that symbols are matched case-sensitively.
        SymbolPrecision untouched{7, 7};
        QVERIFY(!f.mediator.symbolInfo(QStringLiteral("Haverlund"), QStringLiteral("eur/usd"), untouched));
        QCOMPARE(untouched.pointSize, 7.0);

        const QList<QuoteSnapshot> quotes = f.mediator.quotes({}, 0);
        QCOMPARE(quotes.size(), all.size());
        // value(0) gives a default snapshot when the list is empty, where first() would be an
        // invalid access.
        const QuoteSnapshot eur = f.mediator.quotes({QStringLiteral("EUR/USD")}, 0).value(0);
        QVERIFY(eur.ask > eur.bid);
        // The second argument is an exclusive lower bound on the quote time: 0 lets the quote
        // through, its own time does not.
        QVERIFY(f.mediator.quotes({QStringLiteral("EUR/USD")}, eur.time).isEmpty());
        // Quote times are the offers' own, and follow them as the offers move on.
        auto timesAreTheOffers = [&] {
            const QList<QuoteSnapshot> now = f.mediator.quotes({}, 0);
            for (const QuoteSnapshot &q : now) {
                for (const auto &offer : f.facade->tableBridge()->offerTableModel()->records()) {
                    if (QString::fromLatin1(offer.instrument) == q.symbol && offer.time.toMSecsSinceEpoch() != q.time)
                        return false;
                }
            }
            // With no quotes the loops would find no mismatch, so an empty list has to count as a
            // failure.
            return !now.isEmpty();
        };
        QVERIFY(timesAreTheOffers());
        QTRY_VERIFY(f.mediator.quotes({QStringLiteral("EUR/USD")}, 0).value(0).time > eur.time);
        QVERIFY(timesAreTheOffers());

        // History through the mediator, answered page by page.
        QVERIFY(f.mediator.requestDefaultFeedHistory(QStringLiteral("EUR/USD"), QStringLiteral("m1"), {}, {}, 10,
                                                     false, QuotationSide(3))
                    .isEmpty());
        // The request above came back with an empty id, meaning it was refused. The spy starts
        // here, so its first entry must belong to the request that follows.
        QSignalSpy finished(&f.mediator, &IPriceHistoryMediator::requestFinished);
        const QString id = f.mediator.requestDefaultFeedHistory(QStringLiteral("EUR/USD"), QStringLiteral("H1"), {}, {},
                                                                24, true, AskSide);
        QVERIFY(!id.isEmpty());
        QTRY_VERIFY(!finished.isEmpty());
        QCOMPARE(finished.first().at(0).toString(), id);
        QCOMPARE(finished.first().at(1).value<QSharedPointer<TACandles>>()->size(), 24);

        // Logging out leaves the connected state.
        f.facade->logout();
        // The state is polled because it need not have changed yet when logout returns.
        QTRY_COMPARE(int(f.mediator.chartSessionState(QStringLiteral("Haverlund"))), 0);
    }

    void chartStreamOnTheBroker()
    {
        FeedFixture f;
        QVERIFY(f.facade->historicalOffer());
        f.startLivePrices();
        CandleStream stream(&f.mediator);
        stream.setShowWeekendData(true); // the test broker trades around the clock
        stream.setInterval(QStringLiteral("m1"));
        stream.setChartSymbol(fx::ChartSymbol(QStringLiteral("EUR/USD"), QStringLiteral("Haverlund")));
        QVERIFY(!stream.isSymbolKnown()); // no offers before the login
        // Interval and symbol are already set, yet nothing can load before the login, so spies
        // placed here still catch the first load.
        QSignalSpy loaded(&stream, &CandleStream::samplesLoaded);
        QSignalSpy changed(&stream, &CandleStream::samplesChanged);
        QVERIFY(f.login());
        // The feed becomes ready: the stream loads the newest 300 bars.
        QTRY_COMPARE(loaded.size(), 1);
        QCOMPARE(stream.samples()->size(), 300);
        QCOMPARE(stream.displayDigits(), 4);
        // Live ticks keep the newest bar moving.
        const int before = changed.size();
        QTRY_VERIFY_WITH_TIMEOUT(changed.size() > before + 2, 10000);
        QVERIFY(stream.lastPrice() > 0);
        const TACandles &s = *stream.samples();
        QVERIFY(s.high.last() >= s.close.last() && s.low.last() <= s.close.last());
        // 300 loaded bars, plus room for two that live ticks may open while the test waits: a new
        // m1 bar begins whenever a minute boundary is crossed.
        QVERIFY(s.size() <= 302);
    }

    // A chart's stream on a timeframe the broker does not have: its first load is refused, and
    // the stream tells why in the broker's words, once; a supported one loads as before.
    void refusedTimeframeIsTold()
    {
        FeedFixture f;
        QVERIFY(f.facade->historicalOffer());
        CandleStream stream(&f.mediator);
        stream.setShowWeekendData(true);
        stream.setInterval(QStringLiteral("x1"));
        stream.setChartSymbol(fx::ChartSymbol(QStringLiteral("EUR/USD"), QStringLiteral("Haverlund")));
        QSignalSpy failed(&stream, &CandleStream::loadFailed);
        QSignalSpy loaded(&stream, &CandleStream::samplesLoaded);
        QVERIFY(f.login());
        QTRY_COMPARE(failed.size(), 1);
        QVERIFY2(failed.first().first().toString().contains(QStringLiteral("The timeframe \"x1\" is not supported")),
                 qPrintable(failed.first().first().toString()));
        // A refused load must end in loadFailed alone, without an empty set of samples being
        // announced.
        QVERIFY(loaded.isEmpty());
        // Changing the interval on the same stream is enough to start a new load; neither a new
        // login nor setting the symbol again is needed. The failure count staying at one shows
        // that the old refusal is not repeated.
        stream.setInterval(QStringLiteral("m1"));
        QTRY_COMPARE(loaded.size(), 1);
        QCOMPARE(failed.size(), 1);
    }

    void dailyOpenThroughTheFacade()
    {
        FeedFixture f;
        QVERIFY(f.facade->historicalOffer());
        QVERIFY(f.login());
        QSignalSpy opens(f.facade->historicalOffer(), &HistoricalOffer::dailyOpenUpdated);
        f.facade->historicalOffer()->requestDailyOpen(QStringLiteral("EUR/USD"));
        // The offers table asks for the opens of its other instruments too: pick ours.
        auto eurUsdOpen = [&opens]() -> QList<QVariant> {
            // qAsConst keeps the range loop from detaching, and so copying, the spy's shared list.
            for (const QList<QVariant> &args : qAsConst(opens)) {
                if (args.at(0).toString() == QLatin1String("EUR/USD"))
                    return args;
            }
            return {};
        };
        QTRY_VERIFY(!eurUsdOpen().isEmpty());
        const QList<QVariant> open = eurUsdOpen();
        const bool previous = f.facade->usePreviousDailyBar(QStringLiteral("EUR/USD"));
        const TACandle bar = f.facade->historicalOffer()->lastCandle(QStringLiteral("EUR/USD"), 0);
        // Which price counts as the daily open depends on the bar in use. With a bar that opened
        // at 1.1000 and closed at 1.1050, the expected value is 1.1050 if the previous daily bar
        // is used, otherwise 1.1000.
        QCOMPARE(open.at(1).toDouble(), previous ? bar.close : bar.open);
        // Two zeros would pass the comparison above, so the value must also be positive.
        QVERIFY(open.at(1).toDouble() > 0);
    }
};

VANTOREL_TEST_CLASS(tst_PriceHistoryHandler)
#include "tst_PriceHistoryHandler.moc"

#include "common/TestMain.h"

#include "BrokerHarness.h"
#include "marketdata/PriceHistoryMediator.h"
#include "marketdata/PriceUpdateObservable.h"
#include "session/PriceHistoryHandler.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <atomic>

using namespace brokertest;
using hvdata::marketdata::PriceUpdate;

class tst_PriceUpdateObservable : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<Harness> h;
    QThread *worker = nullptr;
    PriceUpdateObservable *observable = nullptr;
    QList<PriceUpdate> received;
    std::atomic<int> emittedOffWorker{0};

    int countOf(const QString &symbol)
    {
        int n = 0;
        QMetaObject::invokeMethod(
            observable, [&] { n = observable->subscriberCount(symbol); }, Qt::BlockingQueuedConnection);
        return n;
    }

    int receivedFor(const QString &symbol) const
    {
        int n = 0;
        for (const PriceUpdate &p : received)
            n += p.symbol == symbol;
        return n;
    }

    // Moves the broker's clock on; its ticks follow.
    void advance(int ms) { h->clock->advance(ms); }

private slots:
    void init()
    {
        h.reset(new Harness);
        QString error;
        QVERIFY2(h->init(&error, kStartMs, false), qPrintable(error));
        worker = new QThread;
        observable = new PriceUpdateObservable;
        observable->setSession(h->session);
        observable->moveToThread(worker);
        connect(worker, &QThread::finished, observable, &QObject::deleteLater);
        worker->start();
        received.clear();
        emittedOffWorker = 0;
        connect(
            observable, &PriceUpdateObservable::priceUpdated, observable,
            [this](PriceUpdate) {
                if (QThread::currentThread() != worker)
                    ++emittedOffWorker;
            },
            Qt::DirectConnection);
        connect(observable, &PriceUpdateObservable::priceUpdated, this, [this](PriceUpdate p) {
            QCOMPARE(QThread::currentThread(), thread());
            received.append(p);
        });
    }

    void cleanup()
    {
        worker->quit();
        worker->wait();
        delete worker;
        worker = nullptr;
        observable = nullptr;
        h.reset();
    }

    void countsAndPrices()
    {
        observable->addSymbol(QStringLiteral("EUR/USD"));
        observable->addSymbol(QStringLiteral("EUR/USD"));
        observable->removeSymbol(QStringLiteral("EUR/USD"));
        observable->removeSymbol(QStringLiteral("GBP/USD")); // never added: nothing
        QCOMPARE(countOf(QStringLiteral("EUR/USD")), 1);
        QCOMPARE(countOf(QStringLiteral("GBP/USD")), 0);

        // Connecting passes the whole offers table once: one price per subscribed symbol.
        QString error;
        QVERIFY2(h->login(&error), qPrintable(error));
        QTRY_COMPARE(receivedFor(QStringLiteral("EUR/USD")), 1);
        QCOMPARE(receivedFor(QStringLiteral("USD/JPY")), 0);

        // Live ticks of the subscribed symbol arrive, through the worker thread.
        advance(2000);
        QTRY_VERIFY(receivedFor(QStringLiteral("EUR/USD")) > 1);
        QCOMPARE(receivedFor(QStringLiteral("USD/JPY")), 0);
        QCOMPARE(emittedOffWorker.load(), 0);
        const PriceUpdate last = received.last();
        QVERIFY(last.ask > last.bid);
        QVERIFY(last.time >= kStartMs);

        // The last subscriber leaves: no more prices.
        observable->removeSymbol(QStringLiteral("EUR/USD"));
        QCOMPARE(countOf(QStringLiteral("EUR/USD")), 0);
        const int before = received.size();
        // Prices of another symbol, two batches of ticks on, come after any EUR/USD price of
        // the first batch would have.
        observable->addSymbol(QStringLiteral("USD/JPY"));
        for (int batch = 1; batch <= 2; ++batch) {
            advance(2000);
            QTRY_VERIFY(receivedFor(QStringLiteral("USD/JPY")) > batch);
        }
        QCOMPARE(receivedFor(QStringLiteral("EUR/USD")), before);
    }

    void observers()
    {
        PriceUpdateObserver observer(QStringLiteral("EUR/USD"));
        QSignalSpy updates(&observer, &PriceUpdateObserver::updated);
        observable->addSymbol(QStringLiteral("EUR/USD"));
        observable->addSymbol(QStringLiteral("USD/JPY"));
        observable->addObserver(&observer);
        observable->addObserver(&observer); // once only
        QString error;
        QVERIFY2(h->login(&error), qPrintable(error));
        QTRY_VERIFY(!updates.isEmpty());
        QCOMPARE(updates.size(), 1); // the refresh: USD/JPY is not its symbol
        observable->removeObserver(&observer);
        advance(2000);
        QTRY_VERIFY(receivedFor(QStringLiteral("EUR/USD")) > 1);
        QCOMPARE(updates.size(), 1);
    }

    // One detached hears nothing more from the session: not the connect, not a tick, from
    // the SDK's threads; one beside it on the same thread and session hears both, and shows
    // when they have come.
    void detachedListenersPostNothing()
    {
        auto *detached = new PriceUpdateObservable;
        detached->setSession(h->session);
        detached->moveToThread(worker);
        connect(worker, &QThread::finished, detached, &QObject::deleteLater);
        std::atomic<int> heard{0};
        connect(detached, &PriceUpdateObservable::priceUpdated, detached, [&heard](PriceUpdate) { ++heard; },
                Qt::DirectConnection);
        detached->addSymbol(QStringLiteral("EUR/USD"));
        observable->addSymbol(QStringLiteral("EUR/USD"));
        detached->detachListeners();

        QString error;
        QVERIFY2(h->login(&error), qPrintable(error));
        QTRY_COMPARE(receivedFor(QStringLiteral("EUR/USD")), 1);
        for (int batch = 1; batch <= 2; ++batch) {
            advance(2000);
            QTRY_VERIFY(receivedFor(QStringLiteral("EUR/USD")) > batch);
        }
        // Whatever the SDK posted to the thread has run once a call queued after it has; the
        // calls of its own callers still arrive.
        int subscribers = 0;
        QMetaObject::invokeMethod(
            detached, [&] { subscribers = detached->subscriberCount(QStringLiteral("EUR/USD")); },
            Qt::BlockingQueuedConnection);
        QCOMPARE(heard.load(), 0);
        QCOMPARE(subscribers, 1);
    }

    void pricesReachMediatorSubscribers()
    {
        haverlund::brokerconnect::PriceHistoryHandler handler;
        handler.setPriceUpdateObservable(observable);
        hvdata::marketdata::PriceHistoryMediator mediator;
        mediator.registerHandler(&handler, QStringLiteral("Haverlund"));
        mediator.setDefaultDataFeed(QStringLiteral("Haverlund"));
        QSignalSpy prices(&mediator, &hvdata::IPriceHistoryMediator::priceUpdated);
        QObject holder;
        mediator.createPriceUpdateSubscriber(&holder, {QStringLiteral("USD/JPY")});
        QString error;
        QVERIFY2(h->login(&error), qPrintable(error));
        advance(2000);
        QTRY_VERIFY(prices.size() > 1);
        for (const auto &args : prices) {
            QCOMPARE(args.at(0).toString(), QStringLiteral("Haverlund"));
            QCOMPARE(args.at(1).value<PriceUpdate>().symbol, QStringLiteral("USD/JPY"));
        }
    }
};

VANTOREL_TEST_CLASS(tst_PriceUpdateObservable)
#include "tst_PriceUpdateObservable.moc"

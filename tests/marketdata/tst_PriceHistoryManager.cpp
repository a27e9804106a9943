/*
 * Checks PriceHistoryManager without a session, on a working one from Harness, and with a
 * hand-written communicator. sendRequest gives back a request object, or null when it cannot send,
 * and the outcome of a sent request arrives later as a signal carrying that same object.
 * RecordingCommunicator takes the SDK's place in the last test: it holds on to the listeners the
 * manager registers and fires them on demand, both before and after the manager is deleted.
 */
#include "common/TestMain.h"

#include "BrokerHarness.h"
#include "marketdata/PriceHistoryManager.h"

#include <QSignalSpy>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

using namespace brokertest;

namespace {

// Keeps the listeners it is given, as a communicator's thread does while it calls a snapshot
// of its list: the test calls them itself, also after the manager has gone.
class RecordingCommunicator : public brokerconnect::TThreadSafeAddRefImpl<pricehistorymgr::IPriceHistoryCommunicator>
{
public:
    // Counted pointers, so the listeners stay alive here after the manager is deleted; callAll
    // depends on that.
    QVector<BCPtr<pricehistorymgr::IPriceHistoryCommunicatorListener>> listeners;
    QVector<BCPtr<pricehistorymgr::IPriceHistoryCommunicatorStatusListener>> statusListeners;

    void addListener(pricehistorymgr::IPriceHistoryCommunicatorListener *l) override
    {
        listeners.append(BCPtr<pricehistorymgr::IPriceHistoryCommunicatorListener>::retain(l));
    }
    // Removal is ignored on purpose of the test: a manager that unregisters while being destroyed
    // still leaves its listeners in the vectors, just as a thread working through an older
    // snapshot would see them.
    void removeListener(pricehistorymgr::IPriceHistoryCommunicatorListener *) override {}
    void addStatusListener(pricehistorymgr::IPriceHistoryCommunicatorStatusListener *l) override
    {
        statusListeners.append(BCPtr<pricehistorymgr::IPriceHistoryCommunicatorStatusListener>::retain(l));
    }
    void removeStatusListener(pricehistorymgr::IPriceHistoryCommunicatorStatusListener *) override {}
    bool isReady() override { return true; }
    pricehistorymgr::ITimeframeFactory *getTimeframeFactory() override { return nullptr; }
    // No request can be made through this class: creating one yields null, sending yields false,
    // and the error argument is left alone in each case. The test needs only the listener calls.
    pricehistorymgr::IPriceHistoryCommunicatorRequest *createRequest(const char *, IBCTimeframe *, DATE, DATE, int,
                                                                     pricehistorymgr::IError **) override
    {
        return nullptr;
    }
    bool sendRequest(pricehistorymgr::IPriceHistoryCommunicatorRequest *, pricehistorymgr::IError **) override
    {
        return false;
    }
    void cancelRequest(pricehistorymgr::IPriceHistoryCommunicatorRequest *) override {}
    IBCMarketDataSnapshotResponseReader *createResponseReader(pricehistorymgr::IPriceHistoryCommunicatorResponse *,
                                                               pricehistorymgr::IError **) override
    {
        return nullptr;
    }
    quotesmgr::IQuotesManager *getQuotesManager() override { return nullptr; }

    // Calls each listener method once per registered listener, on the caller's own thread and with
    // null arguments. For one listener of each kind that makes a completion, a failure and a
    // cancellation, then two status calls.
    void callAll()
    {
        for (const auto &l : qAsConst(listeners)) {
            l->onRequestCompleted(nullptr, nullptr);
            l->onRequestFailed(nullptr, nullptr);
            l->onRequestCancelled(nullptr);
        }
        for (const auto &l : qAsConst(statusListeners)) {
            l->onCommunicatorStatusChanged(true);
            l->onCommunicatorInitFailed(nullptr);
        }
    }
};

} // namespace

class tst_PriceHistoryManager : public QObject
{
    Q_OBJECT

private slots:
    void cachePath()
    {
        PriceHistoryManager m;
        // An empty path selects the default folder below the cache location. The null session does
        // not stop the path from being set.
        m.setSession(nullptr, QString());
        QCOMPARE(QString::fromLocal8Bit(m.cachePath()),
                 QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/QuoteStorage"));
        // A second call replaces the earlier path, and a given path is used as it is, with no
        // subfolder added.
        m.setSession(nullptr, QStringLiteral("/tmp/somewhere"));
        QCOMPARE(m.cachePath(), QByteArray("/tmp/somewhere"));
    }

    void withoutSession()
    {
        PriceHistoryManager m;
        m.setSession(nullptr, QString());
        QVERIFY(!m.hasCommunicator());
        BCPtr<pricehistorymgr::IError> error;
        // Has to come before the call that logs. It also makes the test fail if the warning never
        // appears.
        QTest::ignoreMessage(QtWarningMsg, "PriceHistoryManager communicator not ready");
        QVERIFY(!m.sendRequest(QStringLiteral("EUR/USD"), QStringLiteral("m1"), {}, {}, 10, error));
        // Not being ready is told by the null request alone. Callers must therefore check the
        // returned request and not rely on the error being filled in.
        QVERIFY(!error);
        QCOMPARE(m.latestStoredQuoteDate(QStringLiteral("EUR/USD"), QStringLiteral("m1")), 0.0);
    }

    void requestsAndStore()
    {
        Harness h;
        QString text;
        QVERIFY2(h.init(&text), qPrintable(text));
        PriceHistoryManager &m = *h.manager;
        // 0.0 is the answer for nothing stored, as it also is without a session. It is checked
        // before the fetch so that the later value can only come from it.
        QCOMPARE(m.latestStoredQuoteDate(QStringLiteral("EUR/USD"), QString()), 0.0);

        QSignalSpy finished(&m, &PriceHistoryManager::requestFinished);
        BCPtr<pricehistorymgr::IError> error;
        auto request = m.sendRequest(QStringLiteral("EUR/USD"), QStringLiteral("m1"), {}, {}, 20, error);
        QVERIFY(request);
        QVERIFY(!error);
        QTRY_COMPARE(finished.size(), 1);
        const auto reader = finished.first().at(1).value<BCPtr<IBCMarketDataSnapshotResponseReader>>();
        QCOMPARE(reader->size(), 20);
        // What was fetched is in the store now (New York time).
        QTRY_VERIFY(m.latestStoredQuoteDate(QStringLiteral("EUR/USD"), QString()) > 45000);

        // A timeframe the communicator does not have: the SDK's error is handed back.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("PriceHistoryManager timeFrameError"));
        // The error was still null after the successful request, so what is found in it now was
        // set by this call. Unlike the case without a communicator, a refused timeframe does fill
        // it in.
        QVERIFY(!m.sendRequest(QStringLiteral("EUR/USD"), QStringLiteral("m2"), {}, {}, 20, error));
        QVERIFY(error);
        QVERIFY(QByteArray(error->getMessage()).contains("m2"));
    }

    void unreadableAnswerFails()
    {
        Harness h;
        QString text;
        QVERIFY2(h.init(&text), qPrintable(text));
        PriceHistoryManager &m = *h.manager;
        BCPtr<pricehistorymgr::IError> error;
        auto request = m.sendRequest(QStringLiteral("EUR/USD"), QStringLiteral("m1"), {}, {}, 5, error);
        QVERIFY(request);
        QSignalSpy finished(&m, &PriceHistoryManager::requestFinished);
        // The genuine answer is awaited first. That leaves a real request object to reuse, and no
        // late completion can mix with the failure provoked below.
        QTRY_COMPARE(finished.size(), 1);
        // An answer the communicator cannot read must still end the request for its caller.
        QSignalSpy failed(&m, &PriceHistoryManager::requestFailed);
        // The slot is invoked by name with a null response. DirectConnection runs it before
        // invokeMethod returns, so the failure can be counted without the event loop, and the
        // QVERIFY catches a slot whose name or argument types no longer match.
        QVERIFY(QMetaObject::invokeMethod(
            &m, "onRequestCompleted", Qt::DirectConnection,
            Q_ARG(BCPtr<pricehistorymgr::IPriceHistoryCommunicatorRequest>, request),
            Q_ARG(BCPtr<pricehistorymgr::IPriceHistoryCommunicatorResponse>,
                  BCPtr<pricehistorymgr::IPriceHistoryCommunicatorResponse>())));
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.first().at(0).value<BCPtr<pricehistorymgr::IPriceHistoryCommunicatorRequest>>().get(),
                 request.get());
    }

    // The communicator's thread may still call the listeners after the manager is gone;
    // nothing may reach the freed object (under AddressSanitizer this was a use after free).
    void lateCallbacksAfterDestructionPostNothing()
    {
        BCPtr<RecordingCommunicator> communicator(new RecordingCommunicator);
        auto *manager = new PriceHistoryManager;
        // Registers exactly one listener of each kind, which the counts expected after callAll
        // build on.
        manager->setCommunicator(communicator.get());
        QCOMPARE(communicator->listeners.size(), 1);
        QCOMPARE(communicator->statusListeners.size(), 1);

        // While it lives, the calls arrive as queued signals.
        QSignalSpy status(manager, &PriceHistoryManager::communicatorStatusChanged);
        QSignalSpy failed(manager, &PriceHistoryManager::requestFailed);
        QSignalSpy cancelled(manager, &PriceHistoryManager::requestCanceled);
        communicator->callAll();
        // callAll ran on this very thread, so a direct emission would already be in the spy; an
        // empty one shows that the signals are queued.
        QVERIFY(status.isEmpty());
        // The cancellation is posted after the completion and the failure, so once it has arrived
        // both of those have been delivered too.
        QTRY_COMPARE(cancelled.size(), 1);
        // The completion without a reader and the failure both report a failure.
        QCOMPARE(failed.size(), 2);
        QCOMPARE(status.size(), 1);

        // Calls that were posted before the manager went die with it; later ones post nothing.
        communicator->callAll();
        // Qt discards events still queued for an object when it is destroyed, which takes care of
        // the calls just posted. The callAll after this line reaches listeners whose manager no
        // longer exists.
        delete manager;
        communicator->callAll();
        // Drains whatever is left in the queue. No assertion follows, because a wrong delivery
        // would show as an access to the deleted manager.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
};

VANTOREL_TEST_CLASS(tst_PriceHistoryManager)
#include "tst_PriceHistoryManager.moc"

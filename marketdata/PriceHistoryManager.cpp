/*
 * Connects the SDK's price-history communicator to Qt signals. setSession builds a communicator
 * and setCommunicator attaches the two listeners; requests then leave through sendRequest, and
 * their outcomes come back on an SDK thread, are queued through a listener target and reach a slot
 * of the manager, which emits the matching signal. Reference-counted handles keep requests,
 * responses and errors alive on the way. The caller matches an outcome to its request by the
 * request object that the signal carries.
 */
#include "marketdata/PriceHistoryManager.h"

#include "platform/brokerconnect/IBCSession.h"
#include "platform/brokerconnect/BCMetaTypes.h"
#include "platform/brokerconnect/PriceHistoryMgr.h"
#include "platform/brokerconnect/QuotesMgr.h"

#include "marketdata/CandlePeriods.h"
#include "marketdata/ListenerTarget.h"

#include <QDebug>
#include <QMetaObject>
#include <QPointer>
#include <QStandardPaths>

#include <algorithm>

using namespace pricehistorymgr;

// SDK callbacks arrive on the communicator's thread: each only posts a queued call. The
// communicator may call a listener from a snapshot of its list after the manager has gone,
// so they post through a target the manager clears first.
class PriceHistoryManager::CommunicatorListener
    : public brokerconnect::TThreadSafeAddRefImpl<IPriceHistoryCommunicatorListener>
{
public:
    explicit CommunicatorListener(PriceHistoryManager *manager) : m_target(manager) {}

    void onRequestCompleted(IPriceHistoryCommunicatorRequest *request,
                            IPriceHistoryCommunicatorResponse *response) override
    {
        // The queued lambda runs after this callback has returned, so it holds its own references
        // instead of the raw pointers.
        const BCPtr<IPriceHistoryCommunicatorRequest> r = BCPtr<IPriceHistoryCommunicatorRequest>::retain(request);
        const BCPtr<IPriceHistoryCommunicatorResponse> a = BCPtr<IPriceHistoryCommunicatorResponse>::retain(response);
        m_target.queue([r, a](PriceHistoryManager *m) { m->onRequestCompleted(r, a); });
    }
    void onRequestFailed(IPriceHistoryCommunicatorRequest *request, IError *error) override
    {
        const BCPtr<IPriceHistoryCommunicatorRequest> r = BCPtr<IPriceHistoryCommunicatorRequest>::retain(request);
        const BCPtr<IError> e = BCPtr<IError>::retain(error);
        m_target.queue([r, e](PriceHistoryManager *m) { m->onRequestFailed(r, e); });
    }
    void onRequestCancelled(IPriceHistoryCommunicatorRequest *request) override
    {
        const BCPtr<IPriceHistoryCommunicatorRequest> r = BCPtr<IPriceHistoryCommunicatorRequest>::retain(request);
        m_target.queue([r](PriceHistoryManager *m) { m->onRequestCancelled(r); });
    }

    // Called by the manager's destructor before it removes the listener; a callback that comes
    // later finds no manager to post to.
    void detach() { m_target.clear(); }

private:
    haverlund::brokerconnect::ListenerTarget<PriceHistoryManager> m_target;
};

// Does the same for the communicator's readiness: the flag is copied into the lambda, and only an
// error needs a reference.
class PriceHistoryManager::CommunicatorStatusListener
    : public brokerconnect::TThreadSafeAddRefImpl<IPriceHistoryCommunicatorStatusListener>
{
public:
    explicit CommunicatorStatusListener(PriceHistoryManager *manager) : m_target(manager) {}

    void onCommunicatorStatusChanged(bool ready) override
    {
        m_target.queue([ready](PriceHistoryManager *m) { m->onCommunicatorStatusChanged(ready); });
    }
    void onCommunicatorInitFailed(IError *error) override
    {
        const BCPtr<IError> e = BCPtr<IError>::retain(error);
        m_target.queue([e](PriceHistoryManager *m) { m->onCommunicatorInitFailed(e); });
    }

    void detach() { m_target.clear(); }

private:
    haverlund::brokerconnect::ListenerTarget<PriceHistoryManager> m_target;
};

// The listeners are created once and live as long as the manager, so setCommunicator can move them
// from one communicator to the next.
struct PriceHistoryManager::Private
{
    BCPtr<IBCSession> session;
    BCPtr<IPriceHistoryCommunicator> communicator;
    BCPtr<CommunicatorListener> listener;
    BCPtr<CommunicatorStatusListener> statusListener;
    QByteArray cachePath;
};

PriceHistoryManager::PriceHistoryManager(QObject *parent) : QObject(parent), d(new Private)
{
    d->statusListener = new CommunicatorStatusListener(this);
    d->listener = new CommunicatorListener(this);
    // These handle types appear in the signals and slots, so Qt must know them by name before a
    // queued connection can carry them.
    qRegisterMetaType<BCPtr<IError>>("BCPtr<pricehistorymgr::IError>");
    qRegisterMetaType<BCPtr<IPriceHistoryCommunicatorRequest>>(
        "BCPtr<pricehistorymgr::IPriceHistoryCommunicatorRequest>");
    qRegisterMetaType<BCPtr<IPriceHistoryCommunicatorResponse>>(
        "BCPtr<pricehistorymgr::IPriceHistoryCommunicatorResponse>");
    qRegisterMetaType<BCPtr<IBCMarketDataSnapshotResponseReader>>("BCPtr<IBCMarketDataSnapshotResponseReader>");
}

// The order matters: the targets are cleared first, so that a callback arriving during removal
// posts nothing; then the listeners leave the communicator; and the communicator is let go before
// the session it was created with.
PriceHistoryManager::~PriceHistoryManager()
{
    d->listener->detach();
    d->statusListener->detach();
    if (d->communicator) {
        d->communicator->removeListener(d->listener);
        d->communicator->removeStatusListener(d->statusListener);
    }
    d->cachePath.clear();
    d->listener = nullptr;
    d->statusListener = nullptr;
    d->communicator = nullptr;
    d->session = nullptr;
}

// Replaces the current communicator even when no new one comes about: a null session or a failed
// creation passes null to setCommunicator, after which hasCommunicator returns false.
void PriceHistoryManager::setSession(IBCSession *session, const QString &cachePath)
{
    if (cachePath.isEmpty())
        d->cachePath = (QStandardPaths::writableLocation(QStandardPaths::CacheLocation)
                        + QStringLiteral("/QuoteStorage"))
                           .toLocal8Bit();
    else
        d->cachePath = cachePath.toLocal8Bit();

    d->session = BCPtr<IBCSession>::retain(session);
    BCPtr<IPriceHistoryCommunicator> communicator;
    if (session) {
        IError *error = nullptr;
        communicator = PriceHistoryCommunicatorFactory::createCommunicator(session, d->cachePath.constData(), &error);
        if (error)
            error->release();
    }
    setCommunicator(communicator);
}

// Moves both listeners from the old communicator to the new one. The old one must lose them first,
// or its callbacks would still reach this manager. Null only detaches.
void PriceHistoryManager::setCommunicator(IPriceHistoryCommunicator *communicator)
{
    if (d->communicator) {
        d->communicator->removeListener(d->listener);
        d->communicator->removeStatusListener(d->statusListener);
    }
    d->communicator = BCPtr<IPriceHistoryCommunicator>::retain(communicator);
    if (d->communicator) {
        d->communicator->addListener(d->listener);
        d->communicator->addStatusListener(d->statusListener);
    }
}

QByteArray PriceHistoryManager::cachePath() const
{
    return d->cachePath;
}

bool PriceHistoryManager::hasCommunicator() const
{
    return bool(d->communicator);
}

// Builds a request in steps, each of which can end the call with null: readiness, timeframe
// factory, timeframe, request, sending. A request that is returned has been sent; its result comes
// later through the signals.
BCPtr<IPriceHistoryCommunicatorRequest> PriceHistoryManager::sendRequest(const QString &symbol,
                                                                          const QString &timeframe,
                                                                          const QDateTime &from, const QDateTime &to,
                                                                          int count, BCPtr<IError> &error)
{
    BCPtr<IPriceHistoryCommunicator> communicator = d->communicator;
    if (!communicator || !communicator->isReady()) {
        qWarning() << "PriceHistoryManager" << "communicator not ready";
        return nullptr;
    }
    BCPtr<ITimeframeFactory> factory = communicator->getTimeframeFactory();
    if (!factory) {
        qWarning() << "PriceHistoryManager" << "factory error";
        return nullptr;
    }
    IError *raw = nullptr;
    BCPtr<IBCTimeframe> tf = factory->create(timeframe.toLatin1().constData(), &raw);
    if (raw || !tf) {
        // The error's reference passes to the caller here, so it is not released, unlike on the
        // success path.
        error = raw;
        qWarning() << "PriceHistoryManager" << "timeFrameError" << (raw ? raw->getMessage() : "");
        return nullptr;
    }
    // An invalid date goes out as 0 rather than as a converted time.
    const double fromOle = from.isValid() ? msToOleDate(from.toMSecsSinceEpoch()) : 0;
    const double toOle = to.isValid() ? msToOleDate(to.toMSecsSinceEpoch()) : 0;
    const QByteArray instrument = symbol.toLatin1();
    BCPtr<IPriceHistoryCommunicatorRequest> request =
        communicator->createRequest(instrument.constData(), tf, fromOle, toOle, count, &raw);
    if (raw || !request) {
        error = raw;
        qWarning() << "PriceHistoryManager" << "createError" << (raw ? raw->getMessage() : "") << symbol;
        return nullptr;
    }
    if (!communicator->sendRequest(request, &raw)) {
        error = raw;
        qWarning() << "PriceHistoryManager" << "sendError" << (raw ? raw->getCode() : 0)
                   << (raw ? raw->getMessage() : "") << symbol;
        return nullptr;
    }
    // The send succeeded, so an error object filled in all the same has no taker and is released.
    if (raw)
        raw->release();
    return request;
}

void PriceHistoryManager::cancelRequest(IPriceHistoryCommunicatorRequest *request)
{
    if (d->communicator && request)
        d->communicator->cancelRequest(request);
}

// The interval plays no part: the later of the H1 and m1 dates wins, so 45000.25 and 45000.5 give
// 45000.5. A missing link on the way from communicator to instrument gives 0.
double PriceHistoryManager::latestStoredQuoteDate(const QString &symbol, const QString &interval) const
{
    Q_UNUSED(interval)
    if (!d->communicator)
        return 0;
    BCPtr<quotesmgr::IQuotesManager> quotes = d->communicator->getQuotesManager();
    if (!quotes)
        return 0;
    BCPtr<quotesmgr::IInstruments> instruments = quotes->getInstruments(0);
    if (!instruments)
        return 0;
    BCPtr<quotesmgr::IInstrument> instrument = instruments->find(symbol.toLatin1().constData());
    if (!instrument)
        return 0;
    return std::max(instrument->getLatestQuoteDate("H1"), instrument->getLatestQuoteDate("m1"));
}

// Runs after the queued hop, by which time the communicator may have been removed. The response is
// turned into a reader here, and whether that reader is null decides between success and failure,
// not the error object.
void PriceHistoryManager::onRequestCompleted(BCPtr<IPriceHistoryCommunicatorRequest> request,
                                             BCPtr<IPriceHistoryCommunicatorResponse> response)
{
    if (!d->communicator)
        return;
    IError *error = nullptr;
    BCPtr<IBCMarketDataSnapshotResponseReader> reader = d->communicator->createResponseReader(response, &error);
    if (error)
        error->release();
    if (reader) {
        emit requestFinished(request, reader);
    } else {
        // No reader: nobody would ever answer the caller, so report the request as failed.
        emit requestFailed(request, nullptr);
    }
}

// Slots connected to requestFailed must accept a null error, since onRequestCompleted emits one
// when it gets no reader.
void PriceHistoryManager::onRequestFailed(BCPtr<IPriceHistoryCommunicatorRequest> request, BCPtr<IError> error)
{
    emit requestFailed(request, error);
}

void PriceHistoryManager::onRequestCancelled(BCPtr<IPriceHistoryCommunicatorRequest> request)
{
    emit requestCanceled(request);
}

void PriceHistoryManager::onCommunicatorStatusChanged(bool ready)
{
    emit communicatorStatusChanged(ready);
}

// No signal follows a failed initialisation; a subclass can override this slot to react.
void PriceHistoryManager::onCommunicatorInitFailed(BCPtr<IError> error)
{
    Q_UNUSED(error)
}

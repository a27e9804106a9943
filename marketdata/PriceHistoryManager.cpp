#include "marketdata/PriceHistoryManager.h"

#include "platform/forexconnect/IO2GSession.h"
#include "platform/forexconnect/O2GMetaTypes.h"
#include "platform/forexconnect/PriceHistoryMgr.h"
#include "platform/forexconnect/QuotesMgr.h"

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
    : public forexconnect::TThreadSafeAddRefImpl<IPriceHistoryCommunicatorListener>
{
public:
    explicit CommunicatorListener(PriceHistoryManager *manager) : m_target(manager) {}

    void onRequestCompleted(IPriceHistoryCommunicatorRequest *request,
                            IPriceHistoryCommunicatorResponse *response) override
    {
        const O2G2Ptr<IPriceHistoryCommunicatorRequest> r = O2G2Ptr<IPriceHistoryCommunicatorRequest>::retain(request);
        const O2G2Ptr<IPriceHistoryCommunicatorResponse> a = O2G2Ptr<IPriceHistoryCommunicatorResponse>::retain(response);
        m_target.queue([r, a](PriceHistoryManager *m) { m->onRequestCompleted(r, a); });
    }
    void onRequestFailed(IPriceHistoryCommunicatorRequest *request, IError *error) override
    {
        const O2G2Ptr<IPriceHistoryCommunicatorRequest> r = O2G2Ptr<IPriceHistoryCommunicatorRequest>::retain(request);
        const O2G2Ptr<IError> e = O2G2Ptr<IError>::retain(error);
        m_target.queue([r, e](PriceHistoryManager *m) { m->onRequestFailed(r, e); });
    }
    void onRequestCancelled(IPriceHistoryCommunicatorRequest *request) override
    {
        const O2G2Ptr<IPriceHistoryCommunicatorRequest> r = O2G2Ptr<IPriceHistoryCommunicatorRequest>::retain(request);
        m_target.queue([r](PriceHistoryManager *m) { m->onRequestCancelled(r); });
    }

    void detach() { m_target.clear(); }

private:
    haverlund::forexconnect::ListenerTarget<PriceHistoryManager> m_target;
};

class PriceHistoryManager::CommunicatorStatusListener
    : public forexconnect::TThreadSafeAddRefImpl<IPriceHistoryCommunicatorStatusListener>
{
public:
    explicit CommunicatorStatusListener(PriceHistoryManager *manager) : m_target(manager) {}

    void onCommunicatorStatusChanged(bool ready) override
    {
        m_target.queue([ready](PriceHistoryManager *m) { m->onCommunicatorStatusChanged(ready); });
    }
    void onCommunicatorInitFailed(IError *error) override
    {
        const O2G2Ptr<IError> e = O2G2Ptr<IError>::retain(error);
        m_target.queue([e](PriceHistoryManager *m) { m->onCommunicatorInitFailed(e); });
    }

    void detach() { m_target.clear(); }

private:
    haverlund::forexconnect::ListenerTarget<PriceHistoryManager> m_target;
};

struct PriceHistoryManager::Private
{
    O2G2Ptr<IO2GSession> session;
    O2G2Ptr<IPriceHistoryCommunicator> communicator;
    O2G2Ptr<CommunicatorListener> listener;
    O2G2Ptr<CommunicatorStatusListener> statusListener;
    QByteArray cachePath;
};

PriceHistoryManager::PriceHistoryManager(QObject *parent) : QObject(parent), d(new Private)
{
    d->statusListener = new CommunicatorStatusListener(this);
    d->listener = new CommunicatorListener(this);
    qRegisterMetaType<O2G2Ptr<IError>>("O2G2Ptr<pricehistorymgr::IError>");
    qRegisterMetaType<O2G2Ptr<IPriceHistoryCommunicatorRequest>>(
        "O2G2Ptr<pricehistorymgr::IPriceHistoryCommunicatorRequest>");
    qRegisterMetaType<O2G2Ptr<IPriceHistoryCommunicatorResponse>>(
        "O2G2Ptr<pricehistorymgr::IPriceHistoryCommunicatorResponse>");
    qRegisterMetaType<O2G2Ptr<IO2GMarketDataSnapshotResponseReader>>("O2G2Ptr<IO2GMarketDataSnapshotResponseReader>");
}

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

void PriceHistoryManager::setSession(IO2GSession *session, const QString &cachePath)
{
    if (cachePath.isEmpty())
        d->cachePath = (QStandardPaths::writableLocation(QStandardPaths::CacheLocation)
                        + QStringLiteral("/QuoteStorage"))
                           .toLocal8Bit();
    else
        d->cachePath = cachePath.toLocal8Bit();

    d->session = O2G2Ptr<IO2GSession>::retain(session);
    O2G2Ptr<IPriceHistoryCommunicator> communicator;
    if (session) {
        IError *error = nullptr;
        communicator = PriceHistoryCommunicatorFactory::createCommunicator(session, d->cachePath.constData(), &error);
        if (error)
            error->release();
    }
    setCommunicator(communicator);
}

void PriceHistoryManager::setCommunicator(IPriceHistoryCommunicator *communicator)
{
    if (d->communicator) {
        d->communicator->removeListener(d->listener);
        d->communicator->removeStatusListener(d->statusListener);
    }
    d->communicator = O2G2Ptr<IPriceHistoryCommunicator>::retain(communicator);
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

O2G2Ptr<IPriceHistoryCommunicatorRequest> PriceHistoryManager::sendRequest(const QString &symbol,
                                                                          const QString &timeframe,
                                                                          const QDateTime &from, const QDateTime &to,
                                                                          int count, O2G2Ptr<IError> &error)
{
    O2G2Ptr<IPriceHistoryCommunicator> communicator = d->communicator;
    if (!communicator || !communicator->isReady()) {
        qWarning() << "PriceHistoryManager" << "communicator not ready";
        return nullptr;
    }
    O2G2Ptr<ITimeframeFactory> factory = communicator->getTimeframeFactory();
    if (!factory) {
        qWarning() << "PriceHistoryManager" << "factory error";
        return nullptr;
    }
    IError *raw = nullptr;
    O2G2Ptr<IO2GTimeframe> tf = factory->create(timeframe.toLatin1().constData(), &raw);
    if (raw || !tf) {
        error = raw;
        qWarning() << "PriceHistoryManager" << "timeFrameError" << (raw ? raw->getMessage() : "");
        return nullptr;
    }
    const double fromOle = from.isValid() ? msToOleDate(from.toMSecsSinceEpoch()) : 0;
    const double toOle = to.isValid() ? msToOleDate(to.toMSecsSinceEpoch()) : 0;
    const QByteArray instrument = symbol.toLatin1();
    O2G2Ptr<IPriceHistoryCommunicatorRequest> request =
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
    if (raw)
        raw->release();
    return request;
}

void PriceHistoryManager::cancelRequest(IPriceHistoryCommunicatorRequest *request)
{
    if (d->communicator && request)
        d->communicator->cancelRequest(request);
}

double PriceHistoryManager::latestStoredQuoteDate(const QString &symbol, const QString &interval) const
{
    Q_UNUSED(interval)
    if (!d->communicator)
        return 0;
    O2G2Ptr<quotesmgr::IQuotesManager> quotes = d->communicator->getQuotesManager();
    if (!quotes)
        return 0;
    O2G2Ptr<quotesmgr::IInstruments> instruments = quotes->getInstruments(0);
    if (!instruments)
        return 0;
    O2G2Ptr<quotesmgr::IInstrument> instrument = instruments->find(symbol.toLatin1().constData());
    if (!instrument)
        return 0;
    return std::max(instrument->getLatestQuoteDate("H1"), instrument->getLatestQuoteDate("m1"));
}

void PriceHistoryManager::onRequestCompleted(O2G2Ptr<IPriceHistoryCommunicatorRequest> request,
                                             O2G2Ptr<IPriceHistoryCommunicatorResponse> response)
{
    if (!d->communicator)
        return;
    IError *error = nullptr;
    O2G2Ptr<IO2GMarketDataSnapshotResponseReader> reader = d->communicator->createResponseReader(response, &error);
    if (error)
        error->release();
    if (reader) {
        emit requestFinished(request, reader);
    } else {
        // No reader: nobody would ever answer the caller, so report the request as failed.
        emit requestFailed(request, nullptr);
    }
}

void PriceHistoryManager::onRequestFailed(O2G2Ptr<IPriceHistoryCommunicatorRequest> request, O2G2Ptr<IError> error)
{
    emit requestFailed(request, error);
}

void PriceHistoryManager::onRequestCancelled(O2G2Ptr<IPriceHistoryCommunicatorRequest> request)
{
    emit requestCanceled(request);
}

void PriceHistoryManager::onCommunicatorStatusChanged(bool ready)
{
    emit communicatorStatusChanged(ready);
}

void PriceHistoryManager::onCommunicatorInitFailed(O2G2Ptr<IError> error)
{
    Q_UNUSED(error)
}

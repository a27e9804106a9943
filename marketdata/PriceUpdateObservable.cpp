/*
 * Turns rows of the broker's offers table into PriceUpdate values and hands them out. The SDK
 * listeners queue their callbacks through one shared target, so the rows are read on this object's
 * own thread. Rows fetched after a connect and rows from later table changes both end in update(),
 * which drops symbols without a subscriber, emits the signal and then calls the observers. Nothing
 * arrives before setSession() has subscribed the listeners. Symbol counts and the observer list
 * are changed by queued calls too, which is why they carry no lock.
 */
#include "marketdata/PriceUpdateObservable.h"

#include "marketdata/CandlePeriods.h"
#include "marketdata/MarketDataTypes.h"
#include "marketdata/ListenerTarget.h"

#include "platform/brokerconnect/IBCLoginRules.h"
#include "platform/brokerconnect/IBCResponseReaders.h"
#include "platform/brokerconnect/IBCRow.h"

#include <QMetaObject>
#include <QVector>
#include <QtMath>

using hvdata::marketdata::PriceUpdate;

// The SDK calls these listeners on its own threads; they only post queued calls, through a
// target that the observable clears before it goes, so a late callback posts nothing.
using haverlund::brokerconnect::ListenerTarget;
using TargetPtr = std::shared_ptr<ListenerTarget<PriceUpdateObservable>>;

class PSessionStatusListener : public brokerconnect::TThreadSafeAddRefImpl<IBCSessionStatus>
{
public:
    explicit PSessionStatusListener(TargetPtr owner) : m_owner(std::move(owner)) {}
    void onSessionStatusChanged(BCSessionStatus status) override
    {
        m_owner->queue([status](PriceUpdateObservable *owner) { owner->onSessionStatusChanged(status); });
    }
    // Nothing to do for a failed login: the offers are fetched only after a connected status.
    void onLoginFailed(const char *) override {}

private:
    TargetPtr m_owner;
};

// Forwards table changes only. The outcome of a refresh request goes to the
// RefreshTableResponseListener made for that request.
class PTableUpdatesResponseListener : public brokerconnect::TThreadSafeAddRefImpl<IBCResponseListener>
{
public:
    explicit PTableUpdatesResponseListener(TargetPtr owner) : m_owner(std::move(owner)) {}
    void onRequestCompleted(const char *, IBCResponse *) override {}
    void onRequestFailed(const char *, const char *) override {}
    void onTablesUpdates(IBCResponse *data) override
    {
        // The functor runs after this callback has returned, so it needs its own reference to keep
        // the response alive until then.
        const BCPtr<IBCResponse> held = BCPtr<IBCResponse>::retain(data);
        m_owner->queue([held](PriceUpdateObservable *owner) { owner->onTablesUpdates(held); });
    }

private:
    TargetPtr m_owner;
};

// Waits for the answer to one offers refresh request.
class RefreshTableResponseListener : public brokerconnect::TThreadSafeAddRefImpl<IBCResponseListener>
{
public:
    // The id is copied here because it is what tells the answer to this request from other
    // answers; a null request is tolerated.
    RefreshTableResponseListener(TargetPtr owner, IBCRequest *request)
        : m_owner(std::move(owner)), m_request(BCPtr<IBCRequest>::retain(request)),
          m_requestId(request ? request->getRequestID() : "")
    {
    }
    void onRequestCompleted(const char *requestId, IBCResponse *response) override
    {
        // QByteArray compares the text and not the pointers. An answer to another request is
        // ignored, and this listener goes on waiting.
        if (m_requestId != requestId)
            return;
        // The handler needs this pointer to unsubscribe the listener, and the reference keeps the
        // listener alive until the queued call has done so.
        const BCPtr<IBCResponseListener> self = BCPtr<IBCResponseListener>::retain(this);
        const BCPtr<IBCResponse> held = BCPtr<IBCResponse>::retain(response);
        m_owner->queue([self, held](PriceUpdateObservable *owner) { owner->onTableRefreshResponse(self, held); });
    }
    void onRequestFailed(const char *requestId, const char *error) override
    {
        if (m_requestId != requestId)
            return;
        const BCPtr<IBCResponseListener> self = BCPtr<IBCResponseListener>::retain(this);
        // Both texts are copied, since the SDK's char pointers need not stay valid once the
        // callback returns.
        const QByteArray id(requestId), text(error);
        m_owner->queue([self, id, text](PriceUpdateObservable *owner) {
            owner->onTableRefreshRequestFailed(self, id, text);
        });
    }
    void onTablesUpdates(IBCResponse *) override {}

private:
    TargetPtr m_owner;
    BCPtr<IBCRequest> m_request;
    QByteArray m_requestId;
};

PriceUpdateObservable::PriceUpdateObservable(QObject *parent)
    : QObject(parent)
    , m_target(std::make_shared<ListenerTarget<PriceUpdateObservable>>(this))
{
    // One status listener serves each session set later; its reference is given back in the
    // destructor.
    m_statusListener = new PSessionStatusListener(m_target);
    // The SDK's callbacks and the queued operations travel as functors; only priceUpdated
    // crosses threads as a signal.
    hvdata::marketdata::registerMarketDataMetaTypes();
}

// The listeners share ownership of the target, so it can outlive this object, and a late callback
// meets a cleared target instead of a dangling one. It may run twice: once from the owner and
// again from the destructor.
void PriceUpdateObservable::detachListeners()
{
    m_target->clear();
}

PriceUpdateObservable::~PriceUpdateObservable()
{
    // The order matters: first stop callbacks from posting to this object, then unsubscribe from
    // the session, and release the listeners only when the session no longer uses them.
    detachListeners();
    if (m_session) {
        if (m_updatesListener)
            m_session->unsubscribeResponse(m_updatesListener);
        m_session->unsubscribeSessionStatus(m_statusListener);
    }
    if (m_updatesListener)
        m_updatesListener->release();
    m_statusListener->release();
    m_session = nullptr;
}

// Moves the listeners from the old session to the new one. Null only detaches; the last updates
// listener is then kept until the next session is set or the destructor runs.
void PriceUpdateObservable::setSession(IBCSession *session)
{
    if (m_session) {
        if (m_updatesListener)
            m_session->unsubscribeResponse(m_updatesListener);
        m_session->unsubscribeSessionStatus(m_statusListener);
    }
    m_session = BCPtr<IBCSession>::retain(session);
    if (!m_session)
        return;
    // The old session was unsubscribed from this listener above, so it can be given up here. Each
    // session gets a new updates listener, while the status listener is reused.
    if (m_updatesListener)
        m_updatesListener->release();
    m_updatesListener = new PTableUpdatesResponseListener(m_target);
    m_session->subscribeResponse(m_updatesListener);
    m_session->subscribeSessionStatus(m_statusListener);
}

// Needs a non-null row; both callers in this file check that first. The time is converted because
// PriceUpdate holds milliseconds.
PriceUpdate PriceUpdateObservable::priceUpdateFromOfferRow(IBCOfferRow *row)
{
    PriceUpdate p;
    p.symbol = QString::fromLatin1(row->getInstrument());
    p.bid = row->getBid();
    p.ask = row->getAsk();
    p.volume = row->getVolume();
    p.time = oleDateToMs(row->getTime());
    return p;
}

// Queued even when called on this object's own thread, so the count changes only once the event
// loop runs. Calls queued from one thread keep their order, so an add followed by a remove leaves
// the count as it was.
void PriceUpdateObservable::addSymbol(const QString &symbol)
{
    QMetaObject::invokeMethod(this, [this, symbol] { _addSymbol(symbol); }, Qt::QueuedConnection);
}

void PriceUpdateObservable::removeSymbol(const QString &symbol)
{
    QMetaObject::invokeMethod(this, [this, symbol] { _removeSymbol(symbol); }, Qt::QueuedConnection);
}

void PriceUpdateObservable::addObserver(PriceUpdateObserver *observer)
{
    // If the observer is destroyed before the queued call runs, the QPointer reads as null instead
    // of dangling.
    const QPointer<PriceUpdateObserver> o(observer);
    QMetaObject::invokeMethod(this, [this, o] { _addObserver(o); }, Qt::QueuedConnection);
}

void PriceUpdateObservable::removeObserver(PriceUpdateObserver *observer)
{
    const QPointer<PriceUpdateObserver> o(observer);
    QMetaObject::invokeMethod(this, [this, o] { _removeObserver(o); }, Qt::QueuedConnection);
}

void PriceUpdateObservable::_addSymbol(QString symbol)
{
    // A new symbol starts at 0 through operator[], so the first add makes it 1.
    m_symbolCounts[symbol] += 1;
}

// Takes back one add. After two adds, the first remove leaves 1 and prices still pass; the second
// erases the key. The key has to go, because update() tests for its presence and not for the
// count. An unknown symbol is ignored.
void PriceUpdateObservable::_removeSymbol(QString symbol)
{
    const auto it = m_symbolCounts.find(symbol);
    if (it == m_symbolCounts.end())
        return;
    if (it.value() <= 1)
        m_symbolCounts.erase(it);
    else
        --it.value();
}

void PriceUpdateObservable::_addObserver(QPointer<PriceUpdateObserver> o)
{
    // An observer listed twice would get each price twice.
    for (const QPointer<PriceUpdateObserver> &existing : qAsConst(m_observers)) {
        if (existing.data() == o.data())
            return;
    }
    m_observers.append(o);
}

void PriceUpdateObservable::_removeObserver(QPointer<PriceUpdateObserver> o)
{
    // Once the observer is destroyed, the pointer no longer tells which entry was meant. The else
    // branch therefore drops every null entry, the destroyed observer's among them.
    if (o) {
        PriceUpdateObserver *target = o.data();
        m_observers.erase(std::remove_if(m_observers.begin(), m_observers.end(),
                                         [target](const QPointer<PriceUpdateObserver> &p) { return p.data() == target; }),
                          m_observers.end());
    } else {
        m_observers.erase(std::remove_if(m_observers.begin(), m_observers.end(),
                                         [](const QPointer<PriceUpdateObserver> &p) { return p.isNull(); }),
                          m_observers.end());
    }
}

// Observers get prices of all subscribed symbols and filter for themselves. The observer is also
// the context of the posted functor, so Qt discards a pending call if the observer is destroyed
// first.
void PriceUpdateObservable::update(const PriceUpdate &priceUpdate)
{
    if (!m_symbolCounts.contains(priceUpdate.symbol))
        return;
    emit priceUpdated(priceUpdate);
    for (const QPointer<PriceUpdateObserver> &o : qAsConst(m_observers)) {
        // In the observer's thread: at once when it is this one.
        if (PriceUpdateObserver *observer = o.data())
            QMetaObject::invokeMethod(observer, [observer, priceUpdate] { observer->update(priceUpdate); });
    }
}

// Passes the current offers on after a connect, so that subscribers need not wait for the first
// change. The response comes ready from the login rules when the table is loaded by default;
// otherwise it has to be requested.
void PriceUpdateObservable::onSessionStatusChanged(IBCSessionStatus::BCSessionStatus status)
{
    if (status != IBCSessionStatus::Connected && status != IBCSessionStatus::ConnectedWithNeedToChangePassword)
        return;
    if (!m_session)
        return;
    BCPtr<IBCLoginRules> rules = m_session->getLoginRules();
    if (rules && rules->isTableLoadedByDefault(Offers)) {
        BCPtr<IBCResponse> response = rules->getTableRefreshResponse(Offers);
        // No listener was subscribed for this response, hence the null.
        onTableRefreshResponse(nullptr, response);
        return;
    }
    BCPtr<IBCRequestFactory> factory = m_session->getRequestFactory();
    if (!factory)
        return;
    BCPtr<IBCRequest> request = factory->createRefreshTableRequest(Offers);
    if (!request)
        return;
    BCPtr<RefreshTableResponseListener> listener = new RefreshTableResponseListener(m_target, request);
    // Subscribing comes before sending, so that the answer cannot arrive while nobody listens for
    // it.
    m_session->subscribeResponse(listener);
    m_session->sendRequest(request);
}

void PriceUpdateObservable::onTableRefreshResponse(BCPtr<IBCResponseListener> listener,
                                                   BCPtr<IBCResponse> data)
{
    if (m_session && data && data->getType() == GetOffers) {
        BCPtr<IBCResponseReaderFactory> readers = m_session->getResponseReaderFactory();
        if (readers) {
            BCPtr<IBCOffersTableResponseReader> reader = readers->createOffersTableReader(data);
            if (reader) {
                for (int i = 0; i < reader->size(); ++i) {
                    BCPtr<IBCOfferRow> row = reader->getRow(i);
                    if (row)
                        update(priceUpdateFromOfferRow(row));
                }
            }
        }
    }
    // Runs even if the response had another type or gave no reader: the listener serves a single
    // answer and would otherwise stay subscribed.
    if (listener && m_session)
        m_session->unsubscribeResponse(listener);
}

// There is no retry. Prices then come from table changes alone until the next connected status
// starts another refresh.
void PriceUpdateObservable::onTableRefreshRequestFailed(BCPtr<IBCResponseListener> listener,
                                                        QByteArray requestId, QByteArray error)
{
    Q_UNUSED(requestId)
    Q_UNUSED(error)
    if (listener && m_session)
        m_session->unsubscribeResponse(listener);
}

void PriceUpdateObservable::onTablesUpdates(BCPtr<IBCResponse> tablesUpdates)
{
    if (!m_session || !tablesUpdates)
        return;
    BCPtr<IBCResponseReaderFactory> readers = m_session->getResponseReaderFactory();
    if (!readers)
        return;
    BCPtr<IBCTablesUpdatesReader> reader = readers->createTablesUpdatesReader(tablesUpdates);
    if (!reader)
        return;
    QVector<PriceUpdate> prices;
    for (int i = 0; i < reader->size(); ++i) {
        // One response can mix changes of several tables, and only offers carry prices.
        if (reader->getUpdateTable(i) != Offers)
            continue;
        BCPtr<IBCOfferRow> row = reader->getOfferRow(i);
        // Skips a row whose time is 0. qFuzzyCompare works relative to its operands and is of no
        // use against zero, so both sides are shifted by 1: time 0 compares 1.0 with 1.0 and is
        // skipped, while 45000.5 gives 45001.5 and passes.
        if (!row || qFuzzyCompare(row->getTime() + 1, 1.0))
            continue;
        prices.append(priceUpdateFromOfferRow(row));
    }
    // All rows are copied out before the first is delivered, so no slot or observer runs in the
    // middle of reading the response.
    for (const PriceUpdate &p : qAsConst(prices))
        update(p);
}

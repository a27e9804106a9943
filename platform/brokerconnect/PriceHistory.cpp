/*
 * Answers price-history requests from the simulated broker and remembers which date ranges have
 * been fetched. A request is validated and created on the caller's thread, moved from Created to
 * Sent, and queued on the worker, where run() fetches the rows, widens the range in the quote
 * store and calls the listeners. Cancelling sets a flag that run() checks before and after the
 * fetch. Listener lists are copied under the mutex and called outside it. Readiness follows the
 * session through a small hook object, which the destructor must cut off before the communicator
 * goes away.
 */
#include "platform/brokerconnect/PriceHistory.h"

#include "platform/brokerconnect/Session.h"
#include "platform/brokerconnect/TimeConverter.h"
#include "platform/simbroker/SimBroker.h"

#include <cmath>
#include <cstring>

namespace brokerconnect {

using pricehistorymgr::IError;

namespace {

// A null error pointer means the caller does not want the details. Otherwise the new object's
// first reference passes to the caller, who must release it.
void setError(IError **error, int code, const QString &text)
{
    if (error)
        *error = new HistoryError(code, text);
}

// Works on its own copy of the catalogue, so a factory stays usable without going back to the
// session or the broker.
class TimeframeFactory : public TThreadSafeAddRefImpl<pricehistorymgr::ITimeframeFactory>
{
public:
    explicit TimeframeFactory(const QVector<simbroker::SimTimeframe> &catalogue) : m_catalogue(catalogue) {}
    IBCTimeframe *create(const char *code, IError **error) override
    {
        if (error)
            *error = nullptr;
        // The comparison is case-sensitive, which keeps "m1" and "M1" apart. A null code matches
        // nothing and ends in the error below, where it is shown as an empty string.
        for (const auto &tf : m_catalogue)
            if (code && tf.id == code)
                return new Timeframe(tf);
        setError(error, pricehistorymgr::ErrorUnknownTimeframe,
                 QStringLiteral("The timeframe \"%1\" is not supported").arg(QString::fromLatin1(code ? code : "")));
        return nullptr;
    }

private:
    const QVector<simbroker::SimTimeframe> m_catalogue;
};

// Keeps only the name and the shared store and looks the dates up on each call, so an instrument
// obtained earlier still reports ranges recorded later.
class Instrument : public TThreadSafeAddRefImpl<quotesmgr::IInstrument>
{
public:
    Instrument(const QByteArray &name, std::shared_ptr<QuoteStore> store) : m_name(name), m_store(std::move(store)) {}
    const char *getName() override { return m_name.constData(); }
    DATE getLatestQuoteDate(const char *timeframe) override
    {
        return timeframe ? m_store->latest(m_name, QByteArray(timeframe)) : 0.0;
    }
    DATE getOldestQuoteDate(const char *timeframe) override
    {
        return timeframe ? m_store->oldest(m_name, QByteArray(timeframe)) : 0.0;
    }

private:
    const QByteArray m_name;
    std::shared_ptr<QuoteStore> m_store;
};

class Instruments : public TThreadSafeAddRefImpl<quotesmgr::IInstruments>
{
public:
    // The names are read through the member m_store, because the parameter has already been moved
    // from. This depends on m_store being declared before m_names, since members are initialised
    // in declaration order.
    explicit Instruments(std::shared_ptr<QuoteStore> store) : m_store(std::move(store)), m_names(m_store->instruments())
    {
    }
    int size() override { return m_names.size(); }
    quotesmgr::IInstrument *get(int index) override
    {
        if (index < 0 || index >= m_names.size())
            return nullptr;
        return new Instrument(m_names.at(index), m_store);
    }
    quotesmgr::IInstrument *find(const char *name) override
    {
        if (!name)
            return nullptr;
        for (const auto &n : m_names)
            if (n == name)
                return new Instrument(n, m_store);
        return nullptr;
    }

private:
    std::shared_ptr<QuoteStore> m_store;
    // The list is fixed at construction, so size() and the indexes stay stable while the worker
    // records further instruments. A new list is needed to see those.
    const QVector<QByteArray> m_names;
};

} // namespace

// ---- quote store ----

void QuoteStore::record(const QByteArray &instrument, const QByteArray &timeframe, double oldestEst, double latestEst)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto &byTimeframe = m_ranges[instrument];
    auto it = byTimeframe.find(timeframe);
    if (it == byTimeframe.end()) {
        byTimeframe.insert(timeframe, qMakePair(oldestEst, latestEst));
    } else {
        // The range only ever widens: 10 to 20 followed by 15 to 25 gives 10 to 25. Gaps are not
        // remembered either, so 10 to 12 followed by 18 to 20 reads as 10 to 20.
        it->first = qMin(it->first, oldestEst);
        it->second = qMax(it->second, latestEst);
    }
}

double QuoteStore::latest(const QByteArray &instrument, const QByteArray &timeframe) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // value() does not insert, so asking for an unknown instrument or timeframe returns 0 and
    // leaves no empty entry behind that instruments() would list.
    return m_ranges.value(instrument).value(timeframe, qMakePair(0.0, 0.0)).second;
}

double QuoteStore::oldest(const QByteArray &instrument, const QByteArray &timeframe) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_ranges.value(instrument).value(timeframe, qMakePair(0.0, 0.0)).first;
}

QVector<QByteArray> QuoteStore::instruments() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QVector<QByteArray> names;
    for (auto it = m_ranges.cbegin(); it != m_ranges.cend(); ++it)
        names.append(it.key());
    // QHash iterates in no particular order; sorting gives callers a repeatable index order.
    std::sort(names.begin(), names.end());
    return names;
}

quotesmgr::IInstruments *QuotesManager::getInstruments(int) { return new Instruments(m_store); }

// ---- communicator ----

// Hears the session's status and tells the communicator, while it is alive.
class Communicator::StatusHook : public TThreadSafeAddRefImpl<IBCSessionStatus>
{
public:
    explicit StatusHook(Communicator *owner) : m_owner(owner) {}
    void detach()
    {
        // Waits for a status call that is just taking its reference, so the owner cannot be
        // destroyed between the null check and tryAddRef(). Later calls find no owner.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_owner = nullptr;
    }
    void onSessionStatusChanged(BCSessionStatus status) override
    {
        Communicator *owner = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // The hook holds no reference of its own, so the owner may already be on its way out.
            // It is used only when a reference could still be obtained.
            if (m_owner && m_owner->tryAddRef())
                owner = m_owner;
        }
        // Runs after the lock is released. release() may drop the last reference and run the
        // destructor on this thread, and that calls detach(), which would deadlock on the same
        // non-recursive mutex.
        if (owner) {
            owner->onSessionStatus(status);
            owner->release();
        }
    }
    void onLoginFailed(const char *) override {}

private:
    std::mutex m_mutex;
    Communicator *m_owner;
};

Communicator::Communicator(Session *session, const QString &cachePath)
    : m_session(session), m_cachePath(cachePath), m_store(std::make_shared<QuoteStore>()),
      m_worker(new Dispatcher("fc-history")), m_hook(new StatusHook(this))
{
    // Taken by hand because m_session is a plain pointer; the destructor's release() is its
    // counterpart.
    m_session->addRef();
    m_ready = m_session->isConnected();
    m_session->subscribeSessionStatus(m_hook);
}

Communicator::~Communicator()
{
    // The order matters: the hook is cut off first, so that a status arriving during the teardown
    // no longer reaches this object. The worker is destroyed before the session is released,
    // because its jobs reach the broker through m_session.
    m_hook->detach();
    m_session->unsubscribeSessionStatus(m_hook);
    m_hook->release();
    m_worker.reset();
    m_session->release();
}

void Communicator::onSessionStatus(int status)
{
    const bool ready = status == IBCSessionStatus::Connected
                       || status == IBCSessionStatus::ConnectedWithNeedToChangePassword;
    // Listeners hear changes only. Going from Connected to ConnectedWithNeedToChangePassword
    // leaves the value true, so the exchange returns true and nothing is sent.
    if (m_ready.exchange(ready) == ready)
        return;
    // Calling from a copy lets a listener add or remove listeners without deadlocking, and the
    // copied references keep each one alive. A listener removed in the meantime can still get this
    // one call.
    QVector<BCPtr<pricehistorymgr::IPriceHistoryCommunicatorStatusListener>> listeners;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        listeners = m_statusListeners;
    }
    for (const auto &l : listeners)
        l->onCommunicatorStatusChanged(ready);
}

void Communicator::addListener(pricehistorymgr::IPriceHistoryCommunicatorListener *listener)
{
    if (!listener)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    // Adding the same listener twice has no effect, so one removeListener() call is enough to drop
    // it.
    for (const auto &l : m_listeners)
        if (l.get() == listener)
            return;
    m_listeners.append(BCPtr<pricehistorymgr::IPriceHistoryCommunicatorListener>::retain(listener));
}

void Communicator::removeListener(pricehistorymgr::IPriceHistoryCommunicatorListener *listener)
{
    // Declared before the lock so that it is destroyed after the unlock. Releasing the listener
    // may run its destructor, which could call back into this object and must not find the mutex
    // held.
    BCPtr<pricehistorymgr::IPriceHistoryCommunicatorListener> dropped;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (int i = 0; i < m_listeners.size(); ++i)
        if (m_listeners.at(i).get() == listener) {
            dropped = m_listeners.takeAt(i);
            break;
        }
}

void Communicator::addStatusListener(pricehistorymgr::IPriceHistoryCommunicatorStatusListener *listener)
{
    if (!listener)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto &l : m_statusListeners)
        if (l.get() == listener)
            return;
    m_statusListeners.append(BCPtr<pricehistorymgr::IPriceHistoryCommunicatorStatusListener>::retain(listener));
}

void Communicator::removeStatusListener(pricehistorymgr::IPriceHistoryCommunicatorStatusListener *listener)
{
    // Declared ahead of the lock for the same reason as in removeListener().
    BCPtr<pricehistorymgr::IPriceHistoryCommunicatorStatusListener> dropped;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (int i = 0; i < m_statusListeners.size(); ++i)
        if (m_statusListeners.at(i).get() == listener) {
            dropped = m_statusListeners.takeAt(i);
            break;
        }
}

bool Communicator::isReady() { return m_ready.load(); }

pricehistorymgr::ITimeframeFactory *Communicator::getTimeframeFactory()
{
    return new TimeframeFactory(m_session->broker()->timeframeCatalogue());
}

pricehistorymgr::IPriceHistoryCommunicatorRequest *Communicator::createRequest(const char *instrument,
                                                                               IBCTimeframe *timeframe, DATE from,
                                                                               DATE to, int count, IError **error)
{
    if (error)
        *error = nullptr;
    if (!instrument || !m_session->broker()->config().instrumentByName(QByteArray(instrument))) {
        setError(error, pricehistorymgr::ErrorUnknownInstrument,
                 QStringLiteral("Unknown instrument \"%1\"").arg(QString::fromLatin1(instrument ? instrument : "")));
        return nullptr;
    }
    // The cast gives null both for a null pointer and for an IBCTimeframe of another class; run()
    // needs the simulator's description that only Timeframe carries.
    auto *tf = dynamic_cast<Timeframe *>(timeframe);
    if (!tf) {
        setError(error, pricehistorymgr::ErrorUnknownTimeframe, QStringLiteral("No timeframe was given"));
        return nullptr;
    }
    // NaN would pass every comparison here, hence the explicit finiteness test. As 0 leaves a side
    // open, the order is checked only when both ends are given: from 45000 with to 0 is accepted,
    // from 45001 with to 45000 is refused.
    if (!std::isfinite(from) || !std::isfinite(to) || from < 0 || to < 0 || count < 0
        || (from > 0 && to > 0 && from > to)) {
        setError(error, pricehistorymgr::ErrorInvalidArgument,
                 QStringLiteral("The range or count of the request is not valid"));
        return nullptr;
    }
    auto *request = new HistoryRequest;
    request->instrument = QByteArray(instrument);
    // The request holds its own reference, so the caller may release the timeframe as soon as this
    // returns.
    request->timeframe = BCPtr<Timeframe>::retain(tf);
    request->from = from;
    request->to = to;
    request->count = count;
    return request;
}

bool Communicator::sendRequest(pricehistorymgr::IPriceHistoryCommunicatorRequest *request, IError **error)
{
    if (error)
        *error = nullptr;
    auto *r = dynamic_cast<HistoryRequest *>(request);
    if (!r) {
        setError(error, pricehistorymgr::ErrorInvalidArgument, QStringLiteral("No request was given"));
        return false;
    }
    // Checked before the state changes, so a request refused while disconnected remains Created
    // and can be sent again later.
    if (!isReady()) {
        setError(error, pricehistorymgr::ErrorNotReady, QStringLiteral("The price history is not available: not connected"));
        return false;
    }
    // The atomic step from Created to Sent lets exactly one send succeed, even with two threads
    // competing. A request that was cancelled before sending is refused here too.
    int expected = HistoryRequest::Created;
    if (!r->state.compare_exchange_strong(expected, HistoryRequest::Sent)) {
        setError(error, pricehistorymgr::ErrorInvalidArgument, QStringLiteral("The request was sent before"));
        return false;
    }
    // The queued job owns references to both objects, so the caller may release the communicator
    // and the request before the job has run.
    BCPtr<Communicator> self = BCPtr<Communicator>::retain(this);
    BCPtr<HistoryRequest> held = BCPtr<HistoryRequest>::retain(r);
    m_worker->post([self, held] { self->run(held); });
    return true;
}

void Communicator::cancelRequest(pricehistorymgr::IPriceHistoryCommunicatorRequest *request)
{
    auto *r = dynamic_cast<HistoryRequest *>(request);
    if (!r)
        return;
    // Set before the state is tested: if a concurrent sendRequest() wins the step out of Created,
    // run() still finds the flag. For a request already Done the flag has no effect.
    r->cancelRequested = true;
    int expected = HistoryRequest::Created;
    if (r->state.compare_exchange_strong(expected, HistoryRequest::Cancelled)) {
        // Never sent: still answered, from the communicator's thread.
        BCPtr<Communicator> self = BCPtr<Communicator>::retain(this);
        BCPtr<HistoryRequest> held = BCPtr<HistoryRequest>::retain(r);
        m_worker->post([self, held] { self->notifyCancelled(held.get()); });
    }
}

void Communicator::notifyCancelled(HistoryRequest *request)
{
    // Both paths into this method run on the worker thread, so cancellations come from the same
    // thread as results.
    QVector<BCPtr<pricehistorymgr::IPriceHistoryCommunicatorListener>> listeners;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        listeners = m_listeners;
    }
    for (const auto &l : listeners)
        l->onRequestCancelled(request);
}

void Communicator::run(BCPtr<HistoryRequest> request)
{
    // A cancel that arrived while the job was waiting in the queue saves the broker query
    // altogether.
    if (request->cancelRequested) {
        request->state = HistoryRequest::Cancelled;
        notifyCancelled(request.get());
        return;
    }
    const simbroker::SimTimeframe &tf = request->timeframe->sim();
    auto data = std::make_shared<SnapshotData>();
    bool ok = false;
    QString text;
    // Count 0: the whole range when it has a start, else one answer's worth (the query depth).
    const int limit = request->count > 0 ? request->count : request->from > 0 ? kDefaultMaxRows : tf.queryDepth;
    std::shared_ptr<simbroker::SimBroker> broker = m_session->broker();
    if (tf.unit == simbroker::UnitTick) {
        // Only the tick branch sets this; the bar branch relies on the default of SnapshotData.
        // The flag decides below which of the two row lists is read.
        data->isBar = false;
        data->ticks = broker->ticks(request->instrument, request->from, request->to, limit, &ok, &text);
    } else {
        // The bar still in progress comes too, so that history ends at the live price.
        data->bars = broker->bars(request->instrument, tf.id, request->from, request->to, limit, true, &ok, &text,
                                  false);
    }
    // A cancel that came while the rows were being made wins.
    if (request->cancelRequested) {
        request->state = HistoryRequest::Cancelled;
        notifyCancelled(request.get());
        return;
    }
    request->state = HistoryRequest::Done;
    QVector<BCPtr<pricehistorymgr::IPriceHistoryCommunicatorListener>> listeners;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        listeners = m_listeners;
    }
    // A failure leaves the quote store untouched. The error is owned by this scope and released
    // after the loop, so a listener that keeps it needs its own reference.
    if (!ok) {
        BCPtr<IError> error(new HistoryError(pricehistorymgr::ErrorGeneric,
                                               text.isEmpty() ? QStringLiteral("No price history") : text));
        for (const auto &l : listeners)
            l->onRequestFailed(request.get(), error.get());
        return;
    }
    const int rows = data->isBar ? data->bars.size() : data->ticks.size();
    // An empty result still completes normally, but there is no first or last row to read and no
    // range to record.
    if (rows > 0) {
        TimeConverter converter;
        const double first = data->isBar ? data->bars.constFirst().date : data->ticks.constFirst().date;
        const double last = data->isBar ? data->bars.constLast().date : data->ticks.constLast().date;
        // Rows are dated in UTC and ascending, so the first is the oldest; the store wants New
        // York time. Recording precedes the callbacks, so a listener that asks the quotes manager
        // already sees the new range.
        m_store->record(request->instrument, tf.id,
                        converter.convert(first, IBCTimeConverter::UTC, IBCTimeConverter::EST),
                        converter.convert(last, IBCTimeConverter::UTC, IBCTimeConverter::EST));
    }
    // One response object is shared by all listeners and released here after the last call.
    BCPtr<HistoryResponse> response(new HistoryResponse(request.get(), data));
    for (const auto &l : listeners)
        l->onRequestCompleted(request.get(), response.get());
}

IBCMarketDataSnapshotResponseReader *Communicator::createResponseReader(
    pricehistorymgr::IPriceHistoryCommunicatorResponse *response, IError **error)
{
    if (error)
        *error = nullptr;
    auto *r = dynamic_cast<HistoryResponse *>(response);
    if (!r || !r->data()) {
        setError(error, pricehistorymgr::ErrorInvalidArgument, QStringLiteral("No response was given"));
        return nullptr;
    }
    // The reader shares ownership of the rows, so it goes on working after the response is
    // released.
    return new SnapshotReader(r->data());
}

// Each call returns a new manager over the same store, so managers obtained at different times
// agree.
quotesmgr::IQuotesManager *Communicator::getQuotesManager() { return new QuotesManager(m_store); }

} // namespace brokerconnect

namespace pricehistorymgr {

IPriceHistoryCommunicator *PriceHistoryCommunicatorFactory::createCommunicator(IBCSession *session,
                                                                              const char *cachePath, IError **error)
{
    if (error)
        *error = nullptr;
    // Null and sessions of another class both fail this cast, and both give the same error.
    auto *s = dynamic_cast<brokerconnect::Session *>(session);
    if (!s) {
        if (error)
            *error = new brokerconnect::HistoryError(ErrorInvalidArgument, QStringLiteral("No session was given"));
        return nullptr;
    }
    return new brokerconnect::Communicator(s, QString::fromLocal8Bit(cachePath ? cachePath : ""));
}

} // namespace pricehistorymgr

/*
 * Holds the request, response and error objects of the price-history service together with the
 * communicator that processes them. A request carries its parameters and an atomic state from the
 * calling thread to the worker; the response ties the immutable rows back to that request. The
 * quote store is shared between the communicator and the managers it hands out, so it can outlive
 * the communicator. The status hook links the communicator to its session.
 */
#pragma once

// The price-history communicator and the quote store behind pricehistorymgr / quotesmgr.
// Requests run on the communicator's own thread, which also delivers every callback.

#include "platform/brokerconnect/Dispatcher.h"
#include "platform/brokerconnect/PriceHistoryMgr.h"
#include "platform/brokerconnect/QuotesMgr.h"
#include "platform/brokerconnect/Requests.h"
#include "platform/brokerconnect/Responses.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>

namespace brokerconnect {

class Session;

class HistoryError : public TThreadSafeAddRefImpl<pricehistorymgr::IError>
{
public:
    // The text is kept as Latin-1 bytes so that getMessage() can return a pointer that stays valid
    // as long as the error does. Characters outside Latin-1 are lost.
    HistoryError(int code, const QString &message) : m_code(code), m_message(message.toLatin1()) {}
    const char *getMessage() override { return m_message.constData(); }
    int getCode() override { return m_code; }

private:
    const int m_code;
    const QByteArray m_message;
};

class HistoryRequest : public TThreadSafeAddRefImpl<pricehistorymgr::IPriceHistoryCommunicatorRequest>
{
public:
    // A request moves forward only: Created, Sent, then Done or Cancelled, or straight from
    // Created to Cancelled. There is no way back to Created, so repeating a query takes a new
    // request.
    enum State
    {
        Created,
        Sent,
        Done,
        Cancelled
    };

    const char *getInstrument() override { return instrument.constData(); }
    IBCTimeframe *getTimeframe() override
    {
        // The caller receives a reference of its own and must release it.
        timeframe->addRef();
        return timeframe.get();
    }

    // createRequest() fills these plain fields before handing the request out. The worker reads
    // them without a lock, so they must not change once the request is sent.
    QByteArray instrument;
    BCPtr<Timeframe> timeframe;
    double from = 0;
    double to = 0;
    int count = 0;
    std::atomic<int> state{Created};
    // Kept apart from the state so that a caller can ask for a cancel while the worker decides
    // between Done and Cancelled.
    std::atomic<bool> cancelRequested{false};
};

class HistoryResponse : public TThreadSafeAddRefImpl<pricehistorymgr::IPriceHistoryCommunicatorResponse>
{
public:
    // Retaining the request keeps getRequest() valid even when the client has already released it.
    HistoryResponse(HistoryRequest *request, std::shared_ptr<const SnapshotData> data)
        : m_request(BCPtr<HistoryRequest>::retain(request)), m_data(std::move(data))
    {
    }
    pricehistorymgr::IPriceHistoryCommunicatorRequest *getRequest() override
    {
        m_request->addRef();
        return m_request.get();
    }
    std::shared_ptr<const SnapshotData> data() const { return m_data; }

private:
    BCPtr<HistoryRequest> m_request;
    const std::shared_ptr<const SnapshotData> m_data;
};

// Oldest and newest stored quote per instrument and timeframe (New York time).
class QuoteStore
{
public:
    void record(const QByteArray &instrument, const QByteArray &timeframe, double oldestEst, double latestEst);
    double latest(const QByteArray &instrument, const QByteArray &timeframe) const;
    double oldest(const QByteArray &instrument, const QByteArray &timeframe) const;
    QVector<QByteArray> instruments() const;

private:
    mutable std::mutex m_mutex;
    // Instrument, then timeframe, then the pair of oldest and latest date, in that order.
    QHash<QByteArray, QHash<QByteArray, QPair<double, double>>> m_ranges;
};

class QuotesManager : public TThreadSafeAddRefImpl<quotesmgr::IQuotesManager>
{
public:
    explicit QuotesManager(std::shared_ptr<QuoteStore> store) : m_store(std::move(store)) {}
    quotesmgr::IInstruments *getInstruments(int reserved) override;

private:
    std::shared_ptr<QuoteStore> m_store;
};

class Communicator : public TThreadSafeAddRefImpl<pricehistorymgr::IPriceHistoryCommunicator>
{
public:
    Communicator(Session *session, const QString &cachePath);
    ~Communicator() override;

    void addListener(pricehistorymgr::IPriceHistoryCommunicatorListener *listener) override;
    void removeListener(pricehistorymgr::IPriceHistoryCommunicatorListener *listener) override;
    void addStatusListener(pricehistorymgr::IPriceHistoryCommunicatorStatusListener *listener) override;
    void removeStatusListener(pricehistorymgr::IPriceHistoryCommunicatorStatusListener *listener) override;
    bool isReady() override;
    pricehistorymgr::ITimeframeFactory *getTimeframeFactory() override;
    pricehistorymgr::IPriceHistoryCommunicatorRequest *createRequest(const char *instrument, IBCTimeframe *timeframe,
                                                                     DATE from, DATE to, int count,
                                                                     pricehistorymgr::IError **error) override;
    // True means queued, not answered: the outcome arrives later through the listeners.
    bool sendRequest(pricehistorymgr::IPriceHistoryCommunicatorRequest *request,
                     pricehistorymgr::IError **error) override;
    void cancelRequest(pricehistorymgr::IPriceHistoryCommunicatorRequest *request) override;
    IBCMarketDataSnapshotResponseReader *createResponseReader(pricehistorymgr::IPriceHistoryCommunicatorResponse *response,
                                                              pricehistorymgr::IError **error) override;
    quotesmgr::IQuotesManager *getQuotesManager() override;

    // The thread every request callback comes from.
    std::thread::id callbackThreadId() const { return m_worker->threadId(); }
    // From the session's status (on the session's dispatcher thread).
    void onSessionStatus(int status);

    // Most rows one request gives when it asks for a whole range (count 0).
    static constexpr int kDefaultMaxRows = 100000;

private:
    class StatusHook;

    // Takes the pointer by value, so the request stays alive until the last callback has returned.
    void run(BCPtr<HistoryRequest> request);
    void notifyCancelled(HistoryRequest *request);

    Session *m_session; // with a reference
    QString m_cachePath;
    std::shared_ptr<QuoteStore> m_store;
    std::unique_ptr<Dispatcher> m_worker;
    StatusHook *m_hook; // with a reference; subscribed to the session
    // Written on the session's dispatcher thread and read by callers without m_mutex, hence
    // atomic.
    std::atomic<bool> m_ready{false};
    // Guards the two listener lists below and is not held while listeners are called.
    std::mutex m_mutex;
    QVector<BCPtr<pricehistorymgr::IPriceHistoryCommunicatorListener>> m_listeners;
    QVector<BCPtr<pricehistorymgr::IPriceHistoryCommunicatorStatusListener>> m_statusListeners;
};

} // namespace brokerconnect
